float4 g_cConstColor = float4(1, 0.5, 0, 1);
float4x4 g_mView;
float4x3 palette[8];
row_major float4x3 rowMajor : register(c40);
bool useFog = true;
int2 counts = {7, -3};
sampler2D t0Diffuse;
samplerCUBE t1Cube;
static float4 hidden;
struct Light { float4 colour; };
Light light;
typedef float4 colour4;
float4 Helper() { return g_mView[0] + rowMajor[0].xyzz + counts.xyxy; }
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    if (useFog) return tex2D(t0Diffuse, uv) + texCUBE(t1Cube, uv.xyy);
    return g_cConstColor * palette[1][0].xyzz + Helper();
}
