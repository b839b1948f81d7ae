! Oracle for the text layer: reads cases from the file named on the command
! line and writes each one as gfortran does, followed by a line '@@@@'.
! A case is a header line "<mode> <type> <n> <len>", for mode F a line with
! the format, then n item lines.  mode: F formatted, L list-directed.  type:
! R REAL*8 and S REAL*4 (bit patterns in hex), I INTEGER*4, K INTEGER*8,
! B logical (T/F), A text of length len, N no items.
program fmt_write
  implicit none
  character(len=4096) :: fmt, path
  character(len=1) :: mode, ty
  integer :: n, slen, i, ios
  integer(8), allocatable :: bits(:), k8(:)
  integer(4), allocatable :: bits4(:), k4(:)
  real(8), allocatable :: r8(:)
  real(4), allocatable :: r4(:)
  logical, allocatable :: lg(:)
  character(len=:), allocatable :: txt(:)

  call get_command_argument(1, path)
  open(10, file=trim(path), status='old', action='read')
  do
    read(10, *, iostat=ios) mode, ty, n, slen
    if (ios /= 0) exit
    fmt = ''
    if (mode == 'F') read(10, '(A)') fmt
    select case (ty)
    case ('R')
      allocate(bits(n), r8(n))
      read(10, '(Z16)') bits
      r8 = transfer(bits, r8)
      if (mode == 'F') then
        write(*, trim(fmt)) r8
      else
        print *, r8
      end if
      deallocate(bits, r8)
    case ('S')
      allocate(bits4(n), r4(n))
      read(10, '(Z8)') bits4
      r4 = transfer(bits4, r4)
      if (mode == 'F') then
        write(*, trim(fmt)) r4
      else
        print *, r4
      end if
      deallocate(bits4, r4)
    case ('I')
      allocate(k4(n))
      read(10, *) (k4(i), i = 1, n)
      if (mode == 'F') then
        write(*, trim(fmt)) k4
      else
        print *, k4
      end if
      deallocate(k4)
    case ('K')
      allocate(k8(n))
      read(10, *) (k8(i), i = 1, n)
      if (mode == 'F') then
        write(*, trim(fmt)) k8
      else
        print *, k8
      end if
      deallocate(k8)
    case ('B')
      allocate(lg(n))
      read(10, *) (lg(i), i = 1, n)
      if (mode == 'F') then
        write(*, trim(fmt)) lg
      else
        print *, lg
      end if
      deallocate(lg)
    case ('A')
      allocate(character(len=slen) :: txt(n))
      do i = 1, n
        read(10, '(A)') txt(i)
      end do
      if (mode == 'F') then
        write(*, trim(fmt)) txt
      else
        print *, txt
      end if
      deallocate(txt)
    case default
      if (mode == 'F') then
        write(*, trim(fmt))
      else
        print *
      end if
    end select
    write(*, '(A)') '@@@@'
  end do
end program fmt_write
