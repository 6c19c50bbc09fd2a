float4 a = {1, 2, 3, 4, 5};
float4 main() { return a; }
