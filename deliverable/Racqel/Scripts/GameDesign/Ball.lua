-- The tennis ball of the sample court: its size (centimetres) and the look
-- of its shadow on the ground.
return {
  OfficialRadius = 3.335,
  Scale = 1,
  ShadowColor = "black",
  ShadowScale = 1,
  ShadowScaleHeight = 0,
  ShadowAlpha = 255,
  ShadowAlphaHeight = -40,
}
