float4 a : register(c3); float4 b : register(c3);
float4 main() : COLOR { return a + b; }
