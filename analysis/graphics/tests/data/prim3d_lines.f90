! Reference lines of the display-list layout, for the PRIM3D tests:
!   gfortran -O0 -o prim3d_lines prim3d_lines.f90
!   ./prim3d_lines < prim3d_in.txt > prim3d_lines.txt
! Each input line holds x, y, z and a value (list-directed); the line is
! written as the writer writes a code-0 line, coordinates below 1e-99 in
! magnitude floored to +1e-99.
program prim3d_lines
  implicit none
  double precision :: c(3), v
  integer :: ios, k
  do
    read(*, *, iostat=ios) c, v
    if (ios /= 0) exit
    do k = 1, 3
      if (abs(c(k)) < 1d-99) c(k) = 1d-99
    end do
    write(*, '(1X,3E13.6,A,E13.7)') c, ' x ', v
  end do
end program
