// Stand-in of the host's DSP card driver, DSI.dll: a driver that starts and
// has no cards and no DSPs.
#include <cstdint>

#define STDCALL __attribute__((stdcall))

extern "C"
{
    std::int16_t STDCALL InitSADriver()
    {
        return 0;
    }
    std::int16_t STDCALL GetCardList(void** head)
    {
        *head = nullptr;
        return 0;
    }
    std::int16_t STDCALL GetDSPList(void** head)
    {
        *head = nullptr;
        return 0;
    }
}
