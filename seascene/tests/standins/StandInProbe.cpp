// A processor probe that lacks LoadCpuLibrary.
extern "C" __attribute__((visibility("default"))) int ProcessorProbe()
{
    return 2;
}
