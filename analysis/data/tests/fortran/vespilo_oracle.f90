! Writes the unit files of the loader tests' sample molecule with gfortran's
! own unformatted I/O, so that the loader can be checked against files that
! a Fortran program made.  Run in an empty directory:
!   vespilo_oracle rcs   short header, char*4 centres, fort.11 with density
!                        rows, fort.23 (full headers), fort.28 (label only),
!                        fort.38
!   vespilo_oracle unr   long header, char*6 centres, bond critical points,
!                        fort.11 with alpha and beta rows, fort.22, fort.23
program vespilo_oracle
  implicit none
  integer, parameter :: na = 3, nb = 4, np = 6
  character(len=8) :: mode
  character(len=6) :: names(na)
  character(len=8) :: labels(4)
  double precision :: xyz(3, na), chg(na), prim(5, np), energy(4), eimag(4), coef(nb)
  integer :: bas(4, nb)
  integer :: i, k, mu, k5, nmo, nocc
  logical :: unr

  call get_command_argument(1, mode)
  unr = mode == 'unr'
  names = [character(len=6) :: 'C1', 'H2', 'H3']
  xyz = reshape([0d0, 0d0, 0d0, 0d0, 0d0, 2.0625d0, 1.9375d0, 0d0, -0.6875d0], [3, na])
  chg = [6d0, 1d0, 1d0]
  prim = reshape([0d0, 0d0, 0d0, 8.5d0, 0.375d0, &
                  0d0, 0d0, 0d0, 1.25d0, 0.625d0, &
                  0d0, 0d0, 0d0, 0.75d0, 1d0, &
                  0d0, 0d0, 2.0625d0, 1.5d0, 0.5d0, &
                  0d0, 0d0, 2.0625d0, 0.25d0, 0.75d0, &
                  1.9375d0, 0d0, -0.6875d0, 1.5d0, 0.5d0], [5, np])
  bas = reshape([1, 1, 1, 2, 1, 4, 3, 3, 2, 1, 4, 5, 3, 1, 6, 6], [4, nb])
  if (unr) then
    nmo = 3
    nocc = 3
    energy(1:3) = [-11.25d0, -0.5d0, -0.625d0]
    labels(1:3) = [character(len=8) :: 'ALPHA***', 'ALPHA***', 'BETA****']
  else
    nmo = 4
    nocc = 2
    energy = [-11.25d0, 0.375d0, -0.5d0, 0.75d0]
    labels = [character(len=8) :: 'OCCUPATO', 'VIRTUALE', 'OCCUPATO', 'VIRTUALE']
  end if

  ! ---- fort.3 ----
  open (3, file='fort.3', form='unformatted', access='sequential', status='replace')
  if (unr) then
    write (3) 'C1  ', 1, na, nb, np, 0d0, .false., .true.
    do i = 1, na
      write (3) names(i), xyz(:, i), chg(i)
    end do
  else
    write (3) 'C1  ', 1, na, nb, np, 0d0
    do i = 1, na
      write (3) names(i)(1:4), xyz(:, i), chg(i)
    end do
  end if
  do k = 1, np
    write (3) prim(:, k)
  end do
  do i = 1, nb
    write (3) bas(:, i), bas(4, i) - bas(3, i) + 1
  end do
  do k = 1, nb + 6
    write (3) k, 1
  end do
  if (unr) then
    write (3) 0, 0, 0, 0
    k5 = 1
  else
    write (3) 1, 0, 1, 2
    do k = 1, 1 + 2 + 4
      write (3) -k
    end do
    k5 = 2
  end if
  write (3) k5, 'A   '
  do k = 1, k5 + nb + 2
    write (3) 7
  end do
  write (3) nmo, nocc, 1, nmo
  if (unr) then
    write (3) -2, na, na + 2
    write (3) 'SL1   ', 0d0, 0d0, 1.3125d0, 0d0
    write (3) 'SL2   ', 5d0, 5d0, 5d0, 0d0
  end if
  close (3)

  ! ---- fort.11 ----
  open (11, file='fort.11', form='unformatted', access='sequential', status='replace')
  do k = 1, nmo
    do mu = 1, nb
      coef(mu) = c0(mu, k)
    end do
    write (11) energy(k), labels(k), coef
  end do
  call d0_rows(11, 1)
  if (unr) call d0_rows(11, 2)
  close (11)

  ! ---- first-order files and fort.38 ----
  if (unr) then
    call iord(22, 'fort.22', 0d0, [0.25d0, 0d0, 0d0], .false., .true.)
    call iord(23, 'fort.23', 0d0, [0d0, 0d0, 0d0], .false., .true.)
  else
    call iord(23, 'fort.23', 0d0, [0.5d0, -0.25d0, 1d0], .false., .false.)
    call iord(28, 'fort.28', 0d0, [0d0, 0d0, 0d0], .true., .false.)
    eimag = [-1d0, 2d0, -1d10, 3d0]
    open (38, file='fort.38', form='unformatted', access='sequential', status='replace')
    write (38) 0d0, 0d0, 0.5d0, 0.25d0, 0d0, 0d0
    do k = 1, nmo
      do mu = 1, nb
        coef(mu) = 0.5d0*c0(mu, k)
      end do
      write (38) eimag(k), labels(k), coef
    end do
    close (38)
  end if

contains

  double precision function c0(mu, k)
    integer, intent(in) :: mu, k
    c0 = 0.0625d0*mu - 0.125d0*k + 0.25d0
  end function

  double precision function d0(i, j, spin)
    integer, intent(in) :: i, j, spin
    d0 = 0.5d0*i + 0.125d0*j + 0.25d0*(spin - 1)
  end function

  double precision function d1(i, j, c, spin)
    integer, intent(in) :: i, j, c, spin
    d1 = c + 0.25d0*i - 0.125d0*j + 0.5d0*(spin - 1)
  end function

  double precision function c1(mu, k, c)
    integer, intent(in) :: mu, k, c
    c1 = 0.5d0*c - 0.0625d0*mu + 0.25d0*k
  end function

  subroutine d0_rows(u, spin)
    integer, intent(in) :: u, spin
    integer :: i, j
    do i = 1, nb
      write (u) (d0(i, j, spin), j=1, i)
    end do
  end subroutine

  subroutine iord(u, name, freq, orig, label_only, beta)
    integer, intent(in) :: u
    character(len=*), intent(in) :: name
    double precision, intent(in) :: freq, orig(3)
    logical, intent(in) :: label_only, beta
    integer :: c, i, j, k, mu
    open (u, file=name, form='unformatted', access='sequential', status='replace')
    do c = 1, 3
      if (label_only) then
        write (u) '**ANCORA**'
      else
        write (u) '**ANCORA**', freq, orig
      end if
      do i = 1, nb
        write (u) (999d0, j=1, i)
      end do
      do i = 1, nb
        write (u) (d1(i, j, c, 1), j=1, i)
      end do
      if (beta) then
        do i = 1, nb
          write (u) (d1(i, j, c, 2), j=1, i)
        end do
      end if
      do k = 1, nocc
        write (u) (c1(mu, k, c), mu=1, nb)
      end do
    end do
    write (u) '**ULTIMO**'
    close (u)
  end subroutine

end program vespilo_oracle
