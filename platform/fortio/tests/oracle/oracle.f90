! Reference run of formatted I/O cases through the GNU Fortran run time.
!
! Reads a case file (one case a line, fields separated by tabs) and writes what the run
! time produces, in the form the C++ test compares:
!   W <type> <format> <value>...          a write; format "*" is list-directed
!   R <type> <n> <len> <format> <record>...  a read of n variables of the type (characters
!                                          of length len) from the records; "*" list-directed
! Types: i integer(4), j integer(8), r real(4), d real(8), l logical, c character,
!        z complex(4), w complex(8). Complex values are written "re,im".
! Output per case:
!   @ <case number>
!   > <record><        each record written (write cases)
!   = <value>          each variable after the read (read cases); reals as their bits in hex
!   ! <iostat> <first line of the message>
program oracle
  implicit none
  integer, parameter :: maxf = 64, maxlen = 4096
  character(len=maxlen) :: line
  character(len=maxlen) :: fields(maxf)
  integer :: nf, ios, ncase, u, lu
  character(len=256) :: casefile

  call get_command_argument(1, casefile)
  open(newunit=u, file=trim(casefile), status='old', action='read')
  ncase = 0
  do
    read(u, '(A)', iostat=ios) line
    if (ios /= 0) exit
    if (len_trim(line) == 0) cycle
    if (line(1:1) == '#') cycle
    call split(line, fields, nf)
    ncase = ncase + 1
    write(*, '("@ ",I0)') ncase
    if (fields(1) == 'W') then
      call do_write(fields, nf)
    else
      call do_read(fields, nf)
    end if
  end do
  close(u)

contains

  subroutine split(s, f, n)
    character(len=*), intent(in) :: s
    character(len=maxlen), intent(out) :: f(maxf)
    integer, intent(out) :: n
    integer :: p, q, last
    last = len_trim(s)
    n = 0
    p = 1
    do
      q = index(s(p:last), achar(9))
      n = n + 1
      if (q == 0) then
        f(n) = s(p:last)
        exit
      end if
      f(n) = s(p:p+q-2)
      p = p + q
      if (p > last) then
        n = n + 1
        f(n) = ''
        exit
      end if
    end do
  end subroutine

  ! Number of characters of a field (fields keep their leading blanks; trailing ones are
  ! not significant in values and formats).
  integer function flen(s)
    character(len=*), intent(in) :: s
    flen = len_trim(s)
  end function

  subroutine report(ios, msg)
    integer, intent(in) :: ios
    character(len=*), intent(in) :: msg
    integer :: k
    k = index(msg, achar(10))
    if (k == 0) k = len_trim(msg) + 1
    if (ios == 0) then
      write(*, '("! 0")')
    else
      write(*, '("! ",I0," ",A)') ios, msg(1:k-1)
    end if
  end subroutine

  subroutine dump(su)
    integer, intent(in) :: su
    character(len=maxlen) :: buf
    integer :: n, ios
    rewind(su)
    do
      read(su, '(A)', advance='no', size=n, iostat=ios) buf
      if (is_iostat_end(ios)) exit
      write(*, '("> ",A,"<")') buf(1:n)
    end do
  end subroutine

  subroutine do_write(f, nf)
    character(len=maxlen), intent(in) :: f(maxf)
    integer, intent(in) :: nf
    integer :: n, k, su, ios
    integer(4) :: iv(maxf)
    integer(8) :: jv(maxf)
    real(4) :: rv(maxf)
    real(8) :: dv(maxf)
    logical :: lv(maxf)
    complex(4) :: zv(maxf)
    complex(8) :: wv(maxf)
    character(len=maxlen) :: cv(maxf)
    character(len=maxlen) :: fmt
    character(len=512) :: msg
    real(4) :: a4, b4
    real(8) :: a8, b8
    integer :: clen
    character(len=:), allocatable :: cs(:)

    fmt = f(3)
    n = nf - 3
    clen = 1
    do k = 1, n
      select case (f(2)(1:1))
      case ('i'); read(f(3+k), *) iv(k)
      case ('j'); read(f(3+k), *) jv(k)
      case ('r'); read(f(3+k), *) rv(k)
      case ('d'); read(f(3+k), *) dv(k)
      case ('l'); lv(k) = f(3+k)(1:1) == 'T'
      case ('c'); cv(k) = f(3+k); clen = max(clen, flen(f(3+k)))
      case ('z'); read(f(3+k), *) a4, b4; zv(k) = cmplx(a4, b4, kind=4)
      case ('w'); read(f(3+k), *) a8, b8; wv(k) = cmplx(a8, b8, kind=8)
      end select
    end do
    open(newunit=su, status='scratch', form='formatted', action='readwrite')
    msg = ''
    ios = 0
    if (trim(fmt) == '*') then
      select case (f(2)(1:1))
      case ('i'); write(su, *, iostat=ios, iomsg=msg) iv(1:n)
      case ('j'); write(su, *, iostat=ios, iomsg=msg) jv(1:n)
      case ('r'); write(su, *, iostat=ios, iomsg=msg) rv(1:n)
      case ('d'); write(su, *, iostat=ios, iomsg=msg) dv(1:n)
      case ('l'); write(su, *, iostat=ios, iomsg=msg) lv(1:n)
      case ('z'); write(su, *, iostat=ios, iomsg=msg) zv(1:n)
      case ('w'); write(su, *, iostat=ios, iomsg=msg) wv(1:n)
      case ('c')
        allocate(character(len=clen) :: cs(n))
        do k = 1, n
          cs(k) = cv(k)
        end do
        write(su, *, iostat=ios, iomsg=msg) cs
      end select
    else
      select case (f(2)(1:1))
      case ('i'); write(su, trim(fmt), iostat=ios, iomsg=msg) iv(1:n)
      case ('j'); write(su, trim(fmt), iostat=ios, iomsg=msg) jv(1:n)
      case ('r'); write(su, trim(fmt), iostat=ios, iomsg=msg) rv(1:n)
      case ('d'); write(su, trim(fmt), iostat=ios, iomsg=msg) dv(1:n)
      case ('l'); write(su, trim(fmt), iostat=ios, iomsg=msg) lv(1:n)
      case ('z'); write(su, trim(fmt), iostat=ios, iomsg=msg) zv(1:n)
      case ('w'); write(su, trim(fmt), iostat=ios, iomsg=msg) wv(1:n)
      case ('c')
        allocate(character(len=clen) :: cs(n))
        do k = 1, n
          cs(k) = cv(k)
        end do
        write(su, trim(fmt), iostat=ios, iomsg=msg) cs
      end select
    end if
    if (ios == 0) call dump(su)
    close(su)
    call report(ios, msg)
  end subroutine

  subroutine do_read(f, nf)
    character(len=maxlen), intent(in) :: f(maxf)
    integer, intent(in) :: nf
    integer :: n, clen, k, su, ios, nrec
    integer(4) :: iv(maxf)
    integer(8) :: jv(maxf)
    real(4) :: rv(maxf)
    real(8) :: dv(maxf)
    logical :: lv(maxf)
    complex(4) :: zv(maxf)
    complex(8) :: wv(maxf)
    character(len=maxlen) :: fmt
    character(len=512) :: msg
    character(len=:), allocatable :: cs(:)

    read(f(3), *) n
    read(f(4), *) clen
    fmt = f(5)
    nrec = nf - 5
    iv = -999
    jv = -999
    rv = -999.0
    dv = -999.0d0
    lv = .false.
    zv = (-999.0, -999.0)
    wv = (-999.0d0, -999.0d0)
    allocate(character(len=clen) :: cs(n))
    do k = 1, n
      cs(k) = repeat('#', clen)
    end do
    open(newunit=su, status='scratch', form='formatted', action='readwrite')
    do k = 1, nrec
      write(su, '(A)') f(5+k)(1:flen(f(5+k)))
    end do
    rewind(su)
    msg = ''
    ios = 0
    if (trim(fmt) == '*') then
      select case (f(2)(1:1))
      case ('i'); read(su, *, iostat=ios, iomsg=msg) iv(1:n)
      case ('j'); read(su, *, iostat=ios, iomsg=msg) jv(1:n)
      case ('r'); read(su, *, iostat=ios, iomsg=msg) rv(1:n)
      case ('d'); read(su, *, iostat=ios, iomsg=msg) dv(1:n)
      case ('l'); read(su, *, iostat=ios, iomsg=msg) lv(1:n)
      case ('z'); read(su, *, iostat=ios, iomsg=msg) zv(1:n)
      case ('w'); read(su, *, iostat=ios, iomsg=msg) wv(1:n)
      case ('c'); read(su, *, iostat=ios, iomsg=msg) cs
      end select
    else
      select case (f(2)(1:1))
      case ('i'); read(su, trim(fmt), iostat=ios, iomsg=msg) iv(1:n)
      case ('j'); read(su, trim(fmt), iostat=ios, iomsg=msg) jv(1:n)
      case ('r'); read(su, trim(fmt), iostat=ios, iomsg=msg) rv(1:n)
      case ('d'); read(su, trim(fmt), iostat=ios, iomsg=msg) dv(1:n)
      case ('l'); read(su, trim(fmt), iostat=ios, iomsg=msg) lv(1:n)
      case ('z'); read(su, trim(fmt), iostat=ios, iomsg=msg) zv(1:n)
      case ('w'); read(su, trim(fmt), iostat=ios, iomsg=msg) wv(1:n)
      case ('c'); read(su, trim(fmt), iostat=ios, iomsg=msg) cs
      end select
    end if
    close(su)
    do k = 1, n
      select case (f(2)(1:1))
      case ('i'); write(*, '("= ",I0)') iv(k)
      case ('j'); write(*, '("= ",I0)') jv(k)
      case ('r'); write(*, '("= ",Z8.8)') transfer(rv(k), 0_4)
      case ('d'); write(*, '("= ",Z16.16)') transfer(dv(k), 0_8)
      case ('l'); write(*, '("= ",L1)') lv(k)
      case ('z'); write(*, '("= ",Z8.8," ",Z8.8)') transfer(real(zv(k)), 0_4), transfer(aimag(zv(k)), 0_4)
      case ('w'); write(*, '("= ",Z16.16," ",Z16.16)') transfer(real(wv(k)), 0_8), transfer(aimag(wv(k)), 0_8)
      case ('c'); write(*, '("= [",A,"]")') cs(k)
      end select
    end do
    call report(ios, msg)
  end subroutine

end program oracle
