// Any bytes as the state a host restores into the plug-in: the VST3 component from the module's own
// factory, its setState given the bytes as a stream, the way a host restores a project. The wrapper's
// reading of the state and the plug-in's check and reader all run, in the build's copy of the wrapper.
//
// Each input is restored three times: from a stream that tells its size, from one that does not (the
// wrapper reads the two differently), and from one that tells its size but hands over only a few
// bytes per read. What must hold: a state the plug-in refuses changes
// nothing, the host's bypass included; a state it takes sets the bypass its record names; and what the
// component writes afterwards it reads back.
#include "FuzzChecks.h"
#include "engine/state/HostStateTail.h"
#include "engine/state/StateChunkReader.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
using namespace Steinberg;

// A host's stream over bytes in memory; with telling, it also answers for its size.
class HostStream : public IBStream, public ISizeableStream
{
public:
    HostStream(std::string bytesIn, bool tellsSize, size_t mostPerRead)
        : bytes(std::move(bytesIn)), sizeable(tellsSize), readLimit(mostPerRead)
    {
    }
    virtual ~HostStream() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*>(this);
            return kResultOk;
        }
        if (sizeable && FUnknownPrivate::iidEqual(iid, ISizeableStream::iid))
        {
            addRef();
            *obj = static_cast<ISizeableStream*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refCount; }
    uint32 PLUGIN_API release() override { return --refCount; } // lives on the caller's stack

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = static_cast<int32>(
            std::min<size_t>({static_cast<size_t>(std::max(numBytes, 0)), bytes.size() - position, readLimit}));
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        position += static_cast<size_t>(n);
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return numBytes == 0 ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet   ? 0
                          : mode == kIBSeekCur ? static_cast<int64>(position)
                                               : static_cast<int64>(bytes.size());
        const auto target = base + pos;
        if (target < 0 || target > static_cast<int64>(bytes.size()))
            return kInvalidArgument;
        position = static_cast<size_t>(target);
        if (result != nullptr)
            *result = target;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = static_cast<int64>(position);
        return kResultOk;
    }
    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        size = static_cast<int64>(bytes.size());
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize(int64) override { return kNotImplemented; }

private:
    std::string bytes;
    bool sizeable;
    size_t readLimit;
    size_t position = 0;
    std::atomic<uint32> refCount{1};
};

// A stream the component writes its state into.
class WrittenState : public IBStream
{
public:
    virtual ~WrittenState() = default;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(std::max(numBytes, 0)));
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = static_cast<int64>(bytes.size());
        return kResultOk;
    }
    std::string bytes;
};

// A host's stream that goes on and on (up to 64 MB here), telling a size just under 100 MB or none.
class EndlessStream : public IBStream, public ISizeableStream
{
public:
    explicit EndlessStream(bool tellsSize) : sizeable(tellsSize) {}
    virtual ~EndlessStream() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IBStream::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *obj = static_cast<IBStream*>(this);
        else if (sizeable && FUnknownPrivate::iidEqual(iid, ISizeableStream::iid))
            *obj = static_cast<ISizeableStream*>(this);
        else
            *obj = nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = std::min<size_t>(static_cast<size_t>(std::max(numBytes, 0)), endsAfter - served);
        std::memset(buffer, 'x', n);
        served += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek(int64, int32, int64* result) override
    {
        if (result != nullptr)
            *result = 0;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = static_cast<int64>(served);
        return kResultOk;
    }
    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        size = 100 * 1024 * 1024 - 1;
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize(int64) override { return kNotImplemented; }

    static constexpr size_t endsAfter = 64u << 20;
    size_t served = 0;

private:
    bool sizeable;
};

Vst::IComponent* component = nullptr;

void releaseComponent()
{
    if (component != nullptr)
    {
        component->terminate();
        component->release();
        component = nullptr;
    }
}

Vst::IComponent* createComponent()
{
    auto* factory = GetPluginFactory();
    for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVstAudioEffectClass) != 0)
            continue;
        void* object = nullptr;
        if (factory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
            break;
        auto* created = static_cast<Vst::IComponent*>(object);
        created->initialize(nullptr);
        return created;
    }
    FuzzChecks::fail();
}

std::string stateOf(Vst::IComponent& c)
{
    WrittenState out;
    if (c.getState(&out) != kResultOk)
        FuzzChecks::fail();
    return out.bytes;
}

// Whether the plug-in takes these bytes as a state, and the bypass its record names.
bool takes(const std::string& state, std::optional<bool>& bypass)
{
    const auto split = HostStateTail::split(state.data(), state.size());
    bypass = split.bypass;
    return !split.refused && StateChunkReader::read(state.data(), static_cast<int>(split.bodyBytes)).isValid();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The framework's message thread connects to an X display if it finds one (":0" when none is
    // named): this run stays off whatever display the machine has, so that its end cannot break it.
    setenv("DISPLAY", ":65535", 1);
    component = createComponent();
    std::atexit(releaseComponent);

    // The component reads no more of a host's stream than the largest state it takes (and a block of
    // the wrapper's reading), whatever size the stream tells.
    for (const bool tellsSize : {true, false})
    {
        EndlessStream stream(tellsSize);
        component->setState(&stream);
        if (stream.served > HostStateTail::maxStateBytes() + 4096)
            FuzzChecks::fail();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::optional<bool> bypass;
    const bool taken = takes(input, bypass);

    // A stream that hands over a few bytes per read (as some hosts' streams do), then streams that tell
    // their size or not. A state taken restores the same from each.
    const std::pair<bool, size_t> streams[] = {{true, 61}, {true, SIZE_MAX}, {false, SIZE_MAX}};
    std::optional<std::string> restored;
    for (const auto& [tellsSize, mostPerRead] : streams)
    {
        const auto before = stateOf(*component);
        HostStream stream(input, tellsSize, mostPerRead);
        component->setState(&stream);
        const auto after = stateOf(*component);

        // The state the component writes is always one it takes, its record included.
        std::optional<bool> writtenBypass;
        if (!takes(after, writtenBypass) || !writtenBypass.has_value())
            FuzzChecks::fail();

        if (!taken && after != before)
            FuzzChecks::fail();
        if (taken && bypass.has_value() && *writtenBypass != *bypass)
            FuzzChecks::fail();
        if (taken && restored.has_value() && after != *restored)
            FuzzChecks::fail();
        restored = after;
    }
    return 0;
}
