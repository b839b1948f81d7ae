! Writes unit files with gfortran for the runtime to read back.
!   uf_write mixed    fort.10: mixed items, an empty record, real*4 and large
!                              real*8 records, labels
!   uf_write records  fort.11: five records (k, 1.5*k)
!   uf_write subrec   fort.12: records split into subrecords of 12 bytes
program uf_write
  use iso_c_binding, only: c_int
  implicit none
  interface
    subroutine set_max_subrecord_length(n) bind(c, name='_gfortran_set_max_subrecord_length')
      import c_int
      integer(c_int), value :: n
    end subroutine
  end interface
  character(len=16) :: mode
  integer :: i, k
  integer, parameter :: n = 70000
  real(8) :: big(n)

  call get_command_argument(1, mode)
  select case (trim(mode))
  case ('mixed')
    open(10, file='fort.10', form='unformatted', access='sequential', status='replace')
    write(10) 42, 1d0/3d0, 1.0/3.0, 'OCCUPATO', .true., .false., -1234567890123_8
    write(10)
    write(10) (real(i)/7.0, i = 1, 5)
    big = [(real(i, 8)/7d0, i = 1, n)]
    write(10) n, big
    write(10) 'VIRTUALE', 'BETA****'
    close(10)
  case ('records')
    open(11, file='fort.11', form='unformatted', access='sequential', status='replace')
    do k = 1, 5
      write(11) k, 1.5d0*k
    end do
    close(11)
  case ('subrec')
    call set_max_subrecord_length(12)
    open(12, file='fort.12', form='unformatted', access='sequential', status='replace')
    write(12) (i, i = 1, 10)
    write(12) (i, i = 11, 16)
    write(12) 17
    write(12)
    write(12) 1d0/3d0, 18
    close(12)
  case default
    stop 2
  end select
end program
