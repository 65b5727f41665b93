// Loading a VST 2 plug-in library and driving one instance of it the way a
// host does: entry point, record checks, open/close, parameters, chunks and
// processing. Also the host callback that answers the plug-in's requests.
#pragma once

#include <string>
#include <vector>

#include "platform/VstInterface.h"

// What the host callback has seen from the plug-in.
struct HostRequestCounts
{
    long automates = 0;
    long beginEdits = 0;
    long endEdits = 0;
};

class PluginHost
{
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads the library, calls the entry point and checks the record: magic,
    // dispatcher, plausible counts. entry names the exported function; empty,
    // VSTPluginMain is taken, or main when the library exports only that.
    bool Load(const std::string& path, const std::string& entry, std::string& error);

    // Open, sample rate, block size, processing on.
    void Open(double rate, int block);

    // Processing off, then the close request (after closing an open
    // editor); the record is gone afterwards.
    void Close();

    const AEffect& Record() const { return *mEffect; }
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float option = 0.0f);

    // A text request (effect name, parameter name, ...) answered into a
    // zeroed buffer of our own and read back with a bound.
    std::string Text(std::int32_t opcode, std::int32_t index = 0);

    float GetParameter(int index);
    void SetParameter(int index, float value);

    // Copies the bank chunk out of the plug-in; false with a message when it
    // gives none (or an implausible size).
    bool GetChunk(std::vector<unsigned char>& chunk, std::string& error);
    bool SetChunk(std::vector<unsigned char>& chunk, std::string& error);

    // One block through the replacing callbacks; the host's time advances.
    void ProcessFloat(float** inputs, float** outputs, int frames);
    void ProcessDouble(double** inputs, double** outputs, int frames);

    // The editor's size from its rectangle request; false with a message
    // when the plug-in has no editor or gives no plausible rectangle.
    bool EditorSize(int& width, int& height, std::string& error);
    // The editor opened in parentWindow (natively the path of the PNG file
    // the editor paints into), its idle call, and its close.
    void OpenEditor(void* parentWindow);
    void IdleEditor();
    void CloseEditor();

    static const HostRequestCounts& Counts();

private:
    AEffect* mEffect = nullptr;
    bool mOpen = false;
    bool mEditorOpen = false;
};
