# Two reciprocal planes of an electron-diffraction set of our own
camera_constant 1.5
angular_tolerance 2.5
reciprocal_bases
  0.3125  0.4270  90.00
  0.3125  0.5102  75.50  20.0  C  ! the second zone
end_reciprocal_bases
