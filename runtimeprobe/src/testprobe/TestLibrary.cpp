// A library the test probe needs; the tests leave it out to see the probe fail.
extern "C" int RuntimeProbeTestLibrary()
{
    return 1;
}
