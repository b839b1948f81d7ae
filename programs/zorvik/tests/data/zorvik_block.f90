! The settings block of the bond current strength program written by
! gfortran with the descriptors of its layout, for two sets of settings:
!   zorvik_block 1   the defaults
!   zorvik_block 2   -p 0.1 -x 12.5 -3 -y 8 0.75 -d 1.0 -D 2 -e 0.002 -emm 3e-5
!                    -f 0.35 -B 1 1 1 -m CO -g 0.5 -0.25 1 -P 0.6 -C 1.5 -l 999
!                    -q -3 4 7 9 -GS 1.5 1 2 -I -2.5 -FICSN 0.1 0.2 0.3 21 2
!                    -CS0 -7.25 -nocd
! (-nocd after -I sets the frame line thickness back to 0.)
! The stored tables were made with gfortran 12:
!   gfortran -O0 -o zorvik_block zorvik_block.f90
!   ./zorvik_block 1 > zorvik_block_1.txt; ./zorvik_block 2 > zorvik_block_2.txt
program zorvik_block
  implicit none
  double precision, parameter :: bohr = 0.529177210903d0
  character(len=50) :: name, gce, ca
  character(len=4) :: arg
  double precision :: b(3), r
  call get_command_argument(1, arg)
  name = 'ZOV'
  gce = 'xxx'
  ca = 'yyy'
  print *, repeat('-', 54)
  write(*, '(A,A)') ' graphic file name     -o=', name
  if (arg == '1') then
    write(*, '(A,F10.4)') ' cross-section step au -p=', 0.05d0
    write(*, '(A,2F10.4)') ' x-size/shift cross au -x=', 10d0, 0d0
    write(*, '(A,2F10.4)') ' y-size/shift cross au -y=', 10d0, 0d0
    write(*, '(A,F10.4)') ' min interato dist Ang -d=', 0.9d0 / bohr * bohr
    write(*, '(A,F10.4)') ' max interato dist Ang -D=', 1.6d0 / bohr * bohr
    write(*, '(A,E10.4)') ' contour level au      -e=', 0.001d0
    write(*, '(A,E10.4)') ' max/min search crit -emm=', 0.001d0
    write(*, '(A,F10.4)') ' molecular model scale -f=', 0.2d0
    write(*, '(A,3F10.4)') ' magnetic field compo  -B=', 0d0, 0d0, 1d0
    print *, 'current density       -j=TOTAL'
    write(*, '(A)') ' method                -m=CTOCD-DZ2'
    write(*, '(A,A)') ' file name gri_cor_ex  -GCE=', gce
    write(*, '(A,A)') ' file name cntr_addit  -CA=', ca
    write(*, '(A,F10.4)') ' J ball option         -P=', 0d0
    write(*, '(A,F10.4)') ' frame option          -C=', 0d0
    write(*, '(A,I5)') ' progress contour level-l=', 0
    print *, 'sum over MO_OCC complete'
    write(*, '(A)') ' domain contours + mm points yes'
    write(*, '(A,F7.3,A)') ' reference current strength =', 12d0, ' nA/T'
  else
    write(*, '(A,F10.4)') ' cross-section step au -p=', 0.1d0
    write(*, '(A,2F10.4)') ' x-size/shift cross au -x=', 12.5d0, -3d0
    write(*, '(A,2F10.4)') ' y-size/shift cross au -y=', 8d0, 0.75d0
    write(*, '(A,F10.4)') ' min interato dist Ang -d=', 1d0 / bohr * bohr
    write(*, '(A,F10.4)') ' max interato dist Ang -D=', 2d0 / bohr * bohr
    write(*, '(A,E10.4)') ' contour level au      -e=', 0.002d0
    write(*, '(A,E10.4)') ' max/min search crit -emm=', 3d-5
    write(*, '(A,F10.4)') ' molecular model scale -f=', 0.35d0
    r = sqrt(3d0)
    b = (/ 1d0 / r, 1d0 / r, 1d0 / r /)
    write(*, '(A,3F10.4)') ' magnetic field compo  -B=', b
    print *, 'current density       -j=TOTAL'
    write(*, '(A)') ' method                -m=CO'
    write(*, '(A,3F10.4)') ' coord common origin   -g=', 0.5d0, -0.25d0, 1d0
    write(*, '(A,A)') ' file name gri_cor_ex  -GCE=', gce
    write(*, '(A,A)') ' file name cntr_addit  -CA=', ca
    write(*, '(A,F10.4)') ' J ball option         -P=', 0.6d0
    write(*, '(A,F10.4)') ' frame option          -C=', 0d0
    write(*, '(A,I5)') ' progress contour level-l=', 999
    write(*, '(A,I5,3I4)') ' MOs deleted from sum    =', 3, 4, 7, 9
    write(*, '(A,I5)') ' max num. iter NewRap -igs=', 50
    write(*, '(A,I5)') ' stamp Newton Raphson -vgs=', 0
    write(*, '(A,I5)') ' max num. punti stagn -pgs=', 1000
    write(*, '(A,E10.4)') ' dist min tra punstag -dgs=', 0.1d0
    write(*, '(A,E10.4)') ' convergenza New-Raph -egs=', 1d-6
    write(*, '(A,F10.4)') ' raggio punti stagina -rgs=', 0.08
    write(*, '(A)') ' frame integration option active'
    write(*, '(A,I4,3F13.9,2F5.1)') ' FICS', -1, 0.1d0, 0.2d0, 0.3d0, 21d0, 2d0
    write(*, '(A)') ' domain contours + mm points no'
    write(*, '(A,F7.3,A)') ' reference current strength =', -7.25d0, ' nA/T'
  end if
  print *, repeat('-', 54)
end program
