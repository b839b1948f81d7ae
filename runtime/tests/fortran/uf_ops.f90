! One sequence of writes, reads, rewinds and backspaces on fort.11; prints
! each record it reads as "step k".  The runtime's test runs the same
! sequence and compares the trace and the file bytes.
program uf_ops
  implicit none
  integer :: k, ios
  real(8) :: x

  open(11, file='fort.11', form='unformatted', access='sequential', status='replace')
  do k = 1, 5
    write(11) k, 1.5d0*k
  end do
  rewind(11)
  read(11) k
  read(11) k
  read(11) k
  print '(A,I0)', 'a ', k
  backspace(11)
  backspace(11)
  read(11) k
  print '(A,I0)', 'b ', k
  rewind(11)
  read(11) k
  print '(A,I0)', 'c ', k
  backspace(11)
  backspace(11)
  read(11) k
  print '(A,I0)', 'd ', k
  read(11)
  read(11) k, x
  print '(A,I0)', 'e ', k
  ! the rest of the file goes: record 4 and 5 are lost
  write(11) 99, 0.5d0
  backspace(11)
  read(11) k
  print '(A,I0)', 'f ', k
  read(11, iostat=ios) k
  print '(A,L1)', 'g ', ios < 0
  backspace(11)
  write(11) 100, 0.25d0
  ! overwrite the last record in place
  backspace(11)
  write(11) 101
  rewind(11)
  do
    read(11, iostat=ios) k
    if (ios /= 0) exit
    print '(A,I0)', 'h ', k
  end do
  close(11)
end program
