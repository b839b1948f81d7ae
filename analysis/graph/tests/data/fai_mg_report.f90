! Reference layouts of the critical-point search report, written by gfortran
! with the edit descriptors of the report:
!   gfortran -o fai_mg_report fai_mg_report.f90 && ./fai_mg_report > fai_mg_report.txt
! Each case starts with a line "=== name"; fai_mg_test.cpp runs the search
! on the same arguments and compares its whole output with the case.
program fai_mg_report
  implicit none
  character(len=55) :: dash
  double precision :: low(3), up(3), vec(3), co(3), r0(3), p(3), x, y
  integer :: i, j, n
  dash = '+' // repeat('-', 54)
  low = (/ -1.0d0, -0.5d0, 0.25d0 /)
  up = (/ 1.0d0, 0.5d0, 0.25d0 /)
  vec = (/ 0.0d0, 0.6d0, 0.8d0 /)
  co = (/ 1.5d0, -2.25d0, 0.125d0 /)

  ! Density gradient, PRINT 0: 25 nodes that all reach one point.
  write(*,'(A)') '=== gradient'
  call head()
  write(*,'(A)') '| Punti Critici di grad rho '
  call common(50, 30, 0.5d0, 0.25d0, 1.0d0, 1.0d-10, 1.0d-3, ' nulla              ', &
              ' G-H per simmetriche', .false., .false., 1.0d-14)
  write(*,'(A,I6)') '| Numero punti critici trovati.......', 1
  write(*,'(A)') dash

  ! J^B of the paramagnetic part, CO gauge, PRINT 3, DIAG 2, back tracing:
  ! a field zero everywhere with a constant Jacobian of eigenvalues -0.3 and
  ! 0.1 +- 0.5 i, DMIN 0, so the table of 7 fills at the seventh node.
  write(*,'(A)') '=== jb'
  call head()
  write(*,'(A)') '| Punti Critici di J^B '
  write(*,'(A,A)') '| J^B component..................... ', ' PARA/ROT   '
  write(*,'(A,3F9.3)') '| Magnetic Field....................', vec
  write(*,'(A,A)') '| CTOCD Method...................... ', ' CO         '
  write(*,'(A,3F9.3)') '| Common Origin.....................', co
  call common(7, 1, 0.5d0, 0.25d0, 1.0d0, 2.5d-6, 0.0d0, ' coord+rho+lap+ele  ', &
              ' per non-simmetriche', .true., .false., 1.0d-7)
  n = 0
  x = low(1)
  do i = 1, 5
    y = low(2)
    do j = 1, 5
      if (n < 7) write(*,'(2A,I2,3F9.4,A,I2,A,I2,A,E12.4,A,2E11.4,A)') '| X ', 'RC', 0, x, y, low(3), &
          ' (', 3, ',', -1, ')', -0.3d0, '(', 0.1d0, 0.5d0, 'i)'
      n = n + 1
      y = y + 0.25d0
    end do
    x = x + 0.5d0
  end do
  print *, '| GS punti critici pieno'
  print *, dash

  ! Force density, METH 1 (no common origin), an unnamed PRINT, DIAG 1,
  ! Halley on: the warning; PRINT 7 has no header, and with no density
  ! anywhere no node starts.
  write(*,'(A)') '=== frzd'
  call head()
  write(*,'(A)') '| Punti Critici della Force Density '
  write(*,'(A,3F9.3)') '| Magnetic Field....................', vec
  write(*,'(A,A)') '| CTOCD Method...................... ', ' CTOCD-DZ1  '
  call common(50, 30, 0.5d0, 0.25d0, 1.0d0, 1.0d-10, 1.0d-3, ' ???                ', &
              ' G-H per simmetriche', .false., .true., 1.0d-14)
  write(*,'(A)') '| Attenzione Jacobiano Force Density asimmetrico'
  write(*,'(A,I6)') '| Numero punti critici trovati.......', 0
  write(*,'(A)') dash

  ! J^B and J^dE/dt both set, with rho11 too: the rho11 and J^B lines;
  ! codes without a name; PRINT 0; no density anywhere.
  write(*,'(A)') '=== named'
  call head()
  write(*,'(A)') '| Punti Critici di rho11 '
  write(*,'(A)') '| Punti Critici di J^B '
  write(*,'(A,A)') '| J^B component..................... ', ' ???        '
  write(*,'(A,3F9.3)') '| Magnetic Field....................', vec
  write(*,'(A,A)') '| CTOCD Method...................... ', ' ???        '
  call common(50, 30, 0.5d0, 0.25d0, 1.0d0, 1.0d-10, 1.0d-3, ' nulla              ', &
              ' ???                ', .false., .false., 1.0d-14)
  write(*,'(A,I6)') '| Numero punti critici trovati.......', 0
  write(*,'(A)') dash

  ! PRINT 2 from one node, F = r - r0 with the identity as Jacobian, MAXIT 1:
  ! one evaluation, the Newton step to r0, then the node is dropped there.
  write(*,'(A)') '=== verbose'
  r0 = (/ 0.125d0, -0.25d0, 0.5d0 /)
  call head()
  write(*,'(A)') '| Punti Critici di J^dE/dt '
  write(*,'(A,3F9.3)') '| dE/dt Field.......................', vec
  call common(50, 1, 5.0d0, 5.0d0, 5.0d0, 1.0d-10, 1.0d-3, ' verbosa            ', &
              ' G-H per simmetriche', .false., .false., 1.0d-14)
  write(*,'(A,A)') '  xp      yp      zp    niter x       y      ', ' z      R1'
  p = low
  write(*,'(3F8.4,I3,3F18.14,E11.4)') low, 1, p, sqrt(sum((p - r0)**2))
  write(*,'(A,3F13.7)') 'ELiminato', r0
  write(*,'(A,I6)') '| Numero punti critici trovati.......', 0
  write(*,'(A)') dash

  ! The free-form lines.
  write(*,'(A)') '=== messages'
  print *, 'Hessiano coeffs singolare'
  print *, 'Fai_MG: dati per uso vespilo non caricati'
  print *, ' Spin density Q not available for RCS '
  print *, 'mtto non permesso'

contains

  subroutine head()
    write(*,'(A)') '+--------- MODULO GRASTA: 19 Feb 2023 - 19:26 ---------'
  end subroutine head

  subroutine common(nmax, maxit, hx, hy, hz, conv, dmin, pname, dname, bt, halley, epsg)
    integer, intent(in) :: nmax, maxit
    double precision, intent(in) :: hx, hy, hz, conv, dmin, epsg
    character(len=*), intent(in) :: pname, dname
    logical, intent(in) :: bt, halley
    write(*,'(A,I5)') '| Max numero punti critici..........', nmax
    write(*,'(A,I5)') '| Max num di iterazioni ............', maxit
    write(*,'(A,3F9.3)') '| Vertice basso parallelepipedo.....', low
    write(*,'(A,3F9.3)') '| Vertice alto  parallelepipedo.....', up
    write(*,'(A,E9.2)') '| hx esplorazione parallelepipedo...', hx
    write(*,'(A,E9.2)') '| hy esplorazione parallelepipedo...', hy
    write(*,'(A,E9.2)') '| hz esplorazione parallelepipedo...', hz
    write(*,'(A,E9.2)') '| Criterio di convergenza...........', conv
    write(*,'(A,E9.2)') '| Distanza min tra punti critici....', dmin
    write(*,'(A,A)') '| Stampa............................', pname
    write(*,'(A,A)') '| Metodo diagonalizzazione..........', dname
    write(*,'(A,L3)') '| Back Tracing .....................', bt
    write(*,'(A,L3)') '| Halley method ....................', halley
    write(*,'(A,E9.2)') '| EPS_GAU ..........................', epsg
  end subroutine common

end program fai_mg_report
