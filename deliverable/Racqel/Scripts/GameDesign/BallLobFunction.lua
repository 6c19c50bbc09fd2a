-- The top altitude of the sample court's lobs (centimetres): an offset and a
-- gradient over the stroke's power for each kind of lob.
return {
  topAltitudeNormal_Offset = 500,
  topAltitudeNormal_Gradiant = 0,
  topAltitudeSmashed_Offset = 650,
  topAltitudeSmashed_Gradiant = 2,
  topAltitudeBadHit_Offset = 800,
  topAltitudeBadHit_Gradiant = 1,
  topAltitudeReflex_Offset = 400,
  topAltitudeReflex_Gradiant = 1,
}
