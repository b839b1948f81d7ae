! Oracle for write statements that mix item types, which fmt_write cannot
! express.  Each case is followed by a line '@@@@'; format_test.cpp holds the
! same cases in the same order.
program fmt_mixed
  implicit none
  integer :: i
  character(len=*), parameter :: sep = '@@@@'
  write(*, '(1X,A,I5,3F9.3)') 'Atom', 7, 1.5d0, -2.25d0, 1d3
  write(*, '(A)') sep
  write(*, '(A, ES13.5, 1X, A)') 'E =', -1.23456789d-5, 'au'
  write(*, '(A)') sep
  write(*, '(2A, I2, 3F9.4, A, I2, A, I2, A, E12.4, A, 2E11.4, A)') 'C', 'H', 3, 0.5d0, -1.25d0, &
      10.0625d0, ' [', 2, '/', 7, '] ', 6.02214076d23, ' <', 1.5d-300, -0.0d0, '>'
  write(*, '(A)') sep
  write(*, '(/,1X,''ORBITALE'',I4,'' ='',I3,A,''-'',I1,'' ENERGIA='',F15.7,1X,A,/)') 12, 4, 'B1U', 2, &
      -0.4567891234d0, 'OCC'
  write(*, '(A)') sep
  write(*, '(A, I5, 11I4 / (TR32, 11I4))') 'SHELLS', 25, (i * i, i = 1, 25)
  write(*, '(A)') sep
  write(*, '(1X,''IT.'',I3,'' ESCF='',F20.10,'' : DF='',F5.2,'' DELTA='',E9.3,1X,A)') 7, &
      -76.0107465155d0, 0.25d0, 3.5d-7, 'DIIS'
  write(*, '(A)') sep
  write(*, '(3(1X,3A,1X,''='',E16.8))') 'X', 'X', 'Y', 1.0d0, 'Y', 'Y', 'Z', -2.5d-3, 'Z', 'X', 'X', 1d10
  write(*, '(A)') sep
  write(*, '(L2,I3,A)') .true., 5, 'q', .false., -6, 'r'
  write(*, '(A)') sep
  write(*, '(4G10.3)') 7, .true., 'abc', 1.5d0
  write(*, '(A)') sep
  write(*, '(A,F8.3,:,'' sep '',A)') 'a', 1d0
  write(*, '(A)') sep
  write(*, '(I3,F6.2)') 1, 1.5d0, 2, 2.5d0, 3
  write(*, '(A)') sep
  write(*, '(A,T12,I3,TL6,A,T3,A)') 'abcdefghijklmno', 42, 'XY', '|'
  write(*, '(A)') sep
  print *, 'Energy', -1.5d0, 'au', 3, .true., 'x', 'y', 2.5e0, 12345678901_8, 'z'
  write(*, '(A)') sep
  print *, 'a', 'b', 1, 'c', ' ', 'd'
  write(*, '(A)') sep
  print *, 1.0d0, 2, 'z', .false., .true., 'T', -7
  write(*, '(A)') sep
  print *, 'GRAD', (1d0 * i, i = 1, 3), (-1.5e0 * i, i = 1, 2)
  write(*, '(A)') sep
end program fmt_mixed
