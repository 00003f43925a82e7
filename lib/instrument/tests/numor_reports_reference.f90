! Reference of the numor reports, written with gfortran's own edit descriptors for the
! records of numor_reports_test.cpp (the r49_004900 fixture and a hand-made R7A record):
!   gfortran numor_reports_reference.f90 -o ref && ./ref <folder>
! writes sxtal_info_r49.txt, sxtal_full_r49.txt, powder_info_r7a.txt, powder_full_r7a.txt.
program numor_reports_reference
  implicit none
  character(len=512) :: dir
  character(len=76) :: rule
  real :: ub(3,3), fv(5,2), c(25,2), cond(5)
  integer :: i, k, p
  call get_command_argument(1, dir)
  rule = ' ' // repeat('-', 75)
  ub = 0.0; ub(1,1) = 0.1; ub(2,2) = 0.1; ub(3,3) = 0.1
  cond = [10.0, 10.2, 10.4, 0.0, 0.0]
  do k = 1, 2
    fv(1,k) = real(k); fv(2,k) = 5000.0 + k; fv(3,k) = 32000.0*k + 528.0
    fv(4,k) = 1000.0*(10.0 + 0.1*k) * 0.001; fv(5,k) = 21000.0 * 0.001
  end do
  ! Single-crystal header report.
  open(10, file=trim(dir)//'/sxtal_info_r49.txt', status='replace')
  call head(10, ' ---  Information about the NUMOR: ', 4900, 'R49', '27-Dec-26    tester    local co', &
            'Two-frame R49 numor', 'omega')
  write(10,'(A,3F8.3)') '      HKL(Min.): ', 1.0, 0.0, 0.0
  write(10,'(A,3F8.3)') '      HKL(Max.): ', 1.0, 0.0, 0.5
  call scan(10, ' deg ')
  call temps(10, cond)
  write(10,'(A,F14.3)') '      VOLTMETER: ', cond(4)
  write(10,'(A,F14.3)') ' Magnetic Field: ', cond(5)
  call orient(10)
  close(10)
  ! Single-crystal full report.
  open(10, file=trim(dir)//'/sxtal_full_r49.txt', status='replace')
  call head(10, ' ---  Information about the NUMOR: ', 4900, 'R49', '27-Dec-26    tester    local co', &
            'Two-frame R49 numor', 'omega')
  write(10,'(A,F8.3)') '  COUPLING_FACT: ', 1.0
  write(10,'(A,3F8.3)') '      HKL(Min.): ', 1.0, 0.0, 0.0
  write(10,'(A,3F8.3)') '      HKL(Max.): ', 1.0, 0.0, 0.5
  write(10,'(A,3F8.3)') '      DELTA-hkl: ', 0.0, 0.0, 0.05
  write(10,'(A,F14.3,A)') '      ANGLE_PHI: ', 10.0, ' deg '
  write(10,'(A,F14.3,A)') '      ANGLE_CHI: ', 20.0, ' deg '
  write(10,'(A,F14.3,A)') '    ANGLE_OMEGA: ', 5.0, ' deg '
  write(10,'(A,F14.3,A)') '    ANGLE_GAMMA: ', 30.0, ' deg '
  write(10,'(A,F14.3,A)') '      ANGLE_PSI: ', 0.0, ' deg '
  call scan(10, ' deg ')
  write(10,'(A,F14.3)') '         PRESET: ', 1000.0
  call temps(10, cond)
  write(10,'(A,F14.3)') '      VOLTMETER: ', cond(4)
  write(10,'(A,F14.3)') ' Magnetic Field: ', cond(5)
  call orient(10)
  call sizes(10, 1, 1, 2, 2, 32)
  write(10,'(A)') ' '
  write(10,'(A)') '  Profile with all counts in detector: '
  do k = 1, 2
    write(10,'(4F12.2,2I8)') fv(1,k), fv(2,k), fv(4,k), fv(5,k), nint(fv(3,k)), nint(32000.0*k + 528.0)
  end do
  close(10)
  ! Powder reports of the hand-made R7A record.
  cond = [300.0, 301.0, 302.0, 1.5, 0.25]
  do k = 1, 2
    do p = 1, 25
      c(p,k) = 100.0*k + p
    end do
  end do
  c(1,1) = 2.5; c(2,1) = -2.5
  open(10, file=trim(dir)//'/powder_info_r7a.txt', status='replace')
  call head(10, ' ---  Header Information about the NUMOR: ', 1234, 'R7A', 'hdr', 'Silicon', '2theta')
  write(10,'(A,F14.3)') '     SCAN_START: ', 10.0
  write(10,'(A,F14.3)') '     SCAN_STEP : ', 0.1
  write(10,'(A,F14.3)') '      MONITOR: ', 1.0e12
  write(10,'(A,F14.3)') '    TIME(seg): ', 3600.5
  call temps(10, cond)
  write(10,'(A,F14.3)') ' Magnetic Field: ', cond(5)
  write(10,'(A)') ' '
  close(10)
  open(10, file=trim(dir)//'/powder_full_r7a.txt', status='replace')
  call head(10, ' ---  Information about the NUMOR: ', 1234, 'R7A', 'hdr', 'Silicon', '2theta')
  write(10,'(A,F14.3)') '      ANGLE_PHI: ', 0.0
  write(10,'(A,F14.3)') '      ANGLE_CHI: ', 0.0
  write(10,'(A,F14.3)') '    ANGLE_OMEGA: ', 0.0
  write(10,'(A,F14.3)') '    ANGLE_GAMMA: ', 0.0
  write(10,'(A,F14.3)') '      ANGLE_PSI: ', 0.0
  write(10,'(A,F14.3)') '     SCAN_START: ', 10.0
  write(10,'(A,F14.3)') '     SCAN_STEP : ', 0.1
  write(10,'(A,F14.3)') '     SCAN_WIDTH: ', 0.0
  write(10,'(A,F14.3)') '      MONITOR: ', 1.0e12
  write(10,'(A,F14.3)') '    TIME(min): ', 3600.5
  call temps(10, cond)
  write(10,'(A,F14.3)') '      VOLTMETER: ', cond(4)
  write(10,'(A,F14.3)') ' Magnetic Field: ', cond(5)
  write(10,'(A)') ' '
  call sizes(10, 0, 1, 2, 2, 25)
  write(10,'(A)') ' '
  write(10,'(A)') '  Profile with all counts in detector: '
  do k = 1, 2
    write(10,'(10I8)') (nint(c(p,k)), p = 1, 25)
  end do
  close(10)
contains
  subroutine head(u, title, numor, inst, hdr, tit, st)
    integer, intent(in) :: u, numor
    character(len=*), intent(in) :: title, inst, hdr, tit, st
    write(u,'(A)') rule
    write(u,'(A,I6,A)') title, numor, ' of instrument '//trim(inst)
    write(u,'(A)') rule
    write(u,'(A)') ' '
    write(u,'(A)') '         HEADER: '//trim(hdr)
    write(u,'(A)') '          TITLE: '//trim(tit)
    write(u,'(A)') '      INTRUMENT: '//trim(inst)
    write(u,'(A)') '      SCAN_TYPE: '//trim(st)
  end subroutine
  subroutine scan(u, unit)
    integer, intent(in) :: u
    character(len=*), intent(in) :: unit
    write(u,'(A,F14.3,A)') '     SCAN_START: ', 5.0, unit
    write(u,'(A,F14.3,A)') '     SCAN_STEP : ', 0.1, unit
    write(u,'(A,F14.3,A)') '     SCAN_WIDTH: ', 2.0, unit
  end subroutine
  subroutine temps(u, cd)
    integer, intent(in) :: u
    real, intent(in) :: cd(5)
    write(u,'(A,F14.3,A)') '    Temp-SETPNT: ', cd(1), ' Kelvin'
    write(u,'(A,F14.3,A)') '    Temp-REGUL.: ', cd(2), ' Kelvin'
    write(u,'(A,F14.3,A)') '    Temp-SAMPLE: ', cd(3), ' Kelvin'
  end subroutine
  subroutine orient(u)
    integer, intent(in) :: u
    write(u,'(A)') ' '
    write(u,'(A)') '       ORIENTATION MATRIX  UB'
    write(u,'(A)') ' '//repeat('-', 38)
    write(u,'(A)') ' '
    do i = 1, 3
      write(u,'(2X,3F12.7)') ub(i,:)
    end do
    write(u,'(A)') ' '
  end subroutine
  subroutine sizes(u, calc, princ, nf, na, np)
    integer, intent(in) :: u, calc, princ, nf, na, np
    write(u,'(A,I6)') '  Calc. angl. type: ', calc
    write(u,'(A,I6)') '  Principal  angle: ', princ
    write(u,'(A,I6)') '  Number of frames: ', nf
    write(u,'(A,I6)') '  Number of angles: ', na
    write(u,'(A,I6)') '  Number of pixels: ', np
  end subroutine
end program
