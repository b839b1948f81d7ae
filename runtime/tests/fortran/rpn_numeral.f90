! Reads one well-formed numeral per line and prints the bits of its value,
! formed as the line readers form it: digit times 10.0d0**k, integer digits
! from the right, fraction digits from the left, then times 10.0d0**n and
! the sign.  The runtime's test compares them with its own converter.
program rpn_numeral
  implicit none
  character(len=200) :: s
  integer :: ios, n, ie, i, j, k, nexp, esign, dot
  real(8) :: total, sgn, v

  do
    read(*, '(A)', iostat=ios) s
    if (ios /= 0) exit
    n = len_trim(s)
    nexp = 0
    ie = scan(s(1:n), 'ED')
    if (ie > 0) then
      i = ie + 1
      esign = 1
      if (s(i:i) == '+') i = i + 1
      if (s(i:i) == '-') then
        esign = -1
        i = i + 1
      end if
      k = 0
      do j = n, i, -1
        nexp = nexp + (ichar(s(j:j)) - 48) * 10**k
        k = k + 1
      end do
      nexp = esign * nexp
      n = ie - 1
    end if
    i = 1
    sgn = 1.0d0
    if (s(i:i) == '+') i = i + 1
    if (s(i:i) == '-') then
      sgn = -1.0d0
      i = i + 1
    end if
    dot = index(s(i:n), '.')
    if (dot == 0) then
      dot = n + 1
    else
      dot = i + dot - 1
    end if
    total = 0.0d0
    k = 0
    do j = dot - 1, i, -1
      total = total + dble(ichar(s(j:j)) - 48) * 10.0d0**k
      k = k + 1
    end do
    k = 1
    do j = dot + 1, n
      total = total + dble(ichar(s(j:j)) - 48) * 10.0d0**(-k)
      k = k + 1
    end do
    v = total * 10.0d0**nexp * sgn
    write(*, '(Z16.16)') transfer(v, 0_8)
  end do
end program rpn_numeral
