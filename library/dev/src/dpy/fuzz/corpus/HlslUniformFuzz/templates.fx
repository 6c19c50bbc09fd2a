vector<float, 3> v = {1, 2, 3};
matrix<float, 4, 4> m;
float big[40];
float4 main() : COLOR { return v.xyzz + m[0] + big[3]; }
