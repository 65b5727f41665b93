// Stand-in of the host's DSP manager library, DSPManager.dll: no manager.
extern "C" void* GetDSPManager()
{
    return nullptr;
}
