-- The tennis ball of the sample court: its size (centimetres) and the look
-- of its shadow on the ground: the shadow's model at full size on the court
-- (ten tenths), a tenth smaller and 40 steps of 255 fainter a metre up.
return {
  OfficialRadius = 3.335,
  Scale = 1,
  ShadowColor = "black",
  ShadowScale = 10,
  ShadowScaleHeight = -1,
  ShadowAlpha = 255,
  ShadowAlphaHeight = -40,
}
