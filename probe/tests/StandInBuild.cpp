// One processor-specific build of a library; BUILD_SUFFIX says which.
extern "C" __attribute__((visibility("default"))) const char* BuildSuffix()
{
    return BUILD_SUFFIX;
}
