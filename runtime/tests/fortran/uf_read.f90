! Reads unit files written by the runtime and prints what it finds, one item
! a line; reals as the integers with the same bits, so nothing is rounded.
!   uf_read mixed     fort.10 in the layout uf_write mixed writes
!   uf_read records   fort.11: records (k, x) up to the end of the file
program uf_read
  implicit none
  character(len=16) :: mode
  character(len=8) :: c1, c2
  integer :: i4, n, ios, t1, t2
  integer(8) :: i8
  real(8) :: x
  real(4) :: y, y5(5)
  real(8), allocatable :: big(:)
  logical :: l1, l2

  call get_command_argument(1, mode)
  select case (trim(mode))
  case ('mixed')
    open(10, file='fort.10', form='unformatted', access='sequential', status='old')
    read(10) i4, x, y, c1, l1, l2, i8
    print '(I0)', i4
    print '(I0)', transfer(x, 0_8)
    print '(I0)', transfer(y, 0)
    print '(A)', c1
    print '(L1)', l1
    print '(L1)', l2
    print '(I0)', i8
    backspace(10)
    read(10) i4, x, y, c1, t1, t2
    print '(I0)', t1
    print '(I0)', t2
    read(10)
    read(10) y5
    print '(5(I0,1X))', transfer(y5, [0])
    read(10) n
    allocate(big(n))
    backspace(10)
    read(10) n, big
    print '(I0)', n
    print '(I0)', transfer(big(1), 0_8)
    print '(I0)', transfer(big(n), 0_8)
    read(10) c1, c2
    print '(A,1X,A)', c1, c2
    read(10, iostat=ios)
    print '(A,L1)', 'eof ', ios < 0
    close(10)
  case ('records')
    open(11, file='fort.11', form='unformatted', access='sequential', status='old')
    do
      read(11, iostat=ios) i4, x
      if (ios /= 0) exit
      print '(I0,1X,I0)', i4, transfer(x, 0_8)
    end do
    print '(A,L1)', 'eof ', ios < 0
    close(11)
  case default
    stop 2
  end select
end program
