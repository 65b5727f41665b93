#include "protools/ViewDescription.h"

#include "protools/CDAEError.h"

CViewTokenizer::CViewTokenizer() : mArena{}
{
}

const ViewToken* CViewTokenizer::Tokenize(const char*, std::size_t)
{
    throw CDAEError(kErrHostAnsweredFalse);
}

bool IsViewDescription(const ViewToken*)
{
    return false;
}

const ViewToken* FirstArgumentGroup(const ViewToken*)
{
    throw CDAEError(kErrMissingObject);
}

const ViewToken& RequireToken(const ViewToken* token)
{
    if (!token)
        throw CDAEError(kErrMissingObject);
    return *token;
}

CCustomView* CreateViewFromItem(const ViewItem&, bool* found)
{
    if (found)
        *found = false;
    return nullptr;
}

CPlugInView* AddViewFromDescription(CPlugInView*, const char*, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                    bool)
{
    return nullptr;
}

void SetViewSize(CPlugInView*, std::int16_t, std::int16_t)
{
}
