#include "protools/ViewRegistry.h"

void RegisterViewCreator(const char*, ViewCreatorProc)
{
}
void RegisterViewCreator(const unsigned char*, ViewCreatorProc)
{
}
void RegisterViewConstant(const char*, std::int16_t, std::int32_t)
{
}
void RegisterViewConstant(const unsigned char*, std::int16_t, std::int32_t)
{
}
bool LookupViewName(const char*, ViewToken*)
{
    return false;
}
bool LookupViewName(const unsigned char*, ViewToken*)
{
    return false;
}
bool LookupViewName(const char*, std::size_t, ViewToken*)
{
    return false;
}
void ModuleVersionText(char* out, std::size_t size)
{
    if (out && size > 0)
        out[0] = 0;
}
void SetModuleVersionReader(ModuleVersionReader)
{
}
FourCharCode ReverseFourCharCode(std::uint32_t value)
{
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}
void ResetViewRegistry()
{
}
