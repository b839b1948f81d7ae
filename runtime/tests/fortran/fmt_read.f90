! Oracle for list-directed input: runs the read statements of a script (file
! named first on the command line) on a data file (named second).  A script
! line is "<type> <n>": R REAL*8, S REAL*4, I INTEGER*4, K INTEGER*8, A text of
! 20, Z a read with no items.  Every variable starts as -99 (text: '?').  For
! each statement it prints the status (0, -1 end of file, 1 error) and, when
! 0, the values: reals as hex bit patterns, integers in decimal, text in
! brackets.  It stops after the first statement that does not succeed.
program fmt_read
  implicit none
  character(len=4096) :: spath, dpath
  character(len=1) :: ty
  integer :: n, i, ios, st
  real(8), allocatable :: r8(:)
  real(4), allocatable :: r4(:)
  integer(4), allocatable :: k4(:)
  integer(8), allocatable :: k8(:)
  character(len=20), allocatable :: t(:)

  call get_command_argument(1, spath)
  call get_command_argument(2, dpath)
  open(10, file=trim(spath), status='old', action='read')
  open(11, file=trim(dpath), status='old', action='read')
  do
    read(10, *, iostat=ios) ty, n
    if (ios /= 0) exit
    select case (ty)
    case ('R')
      allocate(r8(n)); r8 = -99
      read(11, *, iostat=ios) r8
      call status(ios, st)
      if (st == 0) write(*, '(Z16.16)') (transfer(r8(i), 1_8), i = 1, n)
      deallocate(r8)
    case ('S')
      allocate(r4(n)); r4 = -99
      read(11, *, iostat=ios) r4
      call status(ios, st)
      if (st == 0) write(*, '(Z8.8)') (transfer(r4(i), 1_4), i = 1, n)
      deallocate(r4)
    case ('I')
      allocate(k4(n)); k4 = -99
      read(11, *, iostat=ios) k4
      call status(ios, st)
      if (st == 0) write(*, '(I0)') k4
      deallocate(k4)
    case ('K')
      allocate(k8(n)); k8 = -99
      read(11, *, iostat=ios) k8
      call status(ios, st)
      if (st == 0) write(*, '(I0)') k8
      deallocate(k8)
    case ('A')
      allocate(t(n)); t = '?'
      read(11, *, iostat=ios) t
      call status(ios, st)
      if (st == 0) write(*, '("[",A,"]")') (trim(t(i)), i = 1, n)
      deallocate(t)
    case default
      read(11, *, iostat=ios)
      call status(ios, st)
    end select
    if (st /= 0) exit
  end do
contains
  subroutine status(ios, st)
    integer, intent(in) :: ios
    integer, intent(out) :: st
    st = 0
    if (ios < 0) st = -1
    if (ios > 0) st = 1
    write(*, '(I0)') st
  end subroutine status
end program fmt_read
