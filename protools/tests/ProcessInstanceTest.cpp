// Tests of the process instance base: the control list and its queries,
// control numbers from the host checked in every branch, the names and
// listeners through which the host's control-message service reaches each
// control, the messages sent for values and gestures, and the messages
// Idle serves.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CDSPProcessType.h"
#include "protools/CPluginControl.h"
#include "protools/CProcess.h"
#include "protools/CProcessGroup.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/ModuleServices.h"
#include "protools/tests/FakeHost.h"

namespace
{
// Id of the on/off control; ControlledProcess adds it first, so it becomes control number 1.
constexpr FourCharCode kBypassID = MakeFourCharCode("bypa");
// The Frequency control uses this id and the Gain control uses the next one; GetControlViewID
// answers with it for control 2.
constexpr FourCharCode kFirstParameterID = 0x206C6420;

// One message the module sent, as bytes.
struct SentMessage
{
    // DispatchToken reads this from offset 4 and subtype from offset 8, the same places where
    // Receive writes them into incoming messages.
    FourCharCode type;
    FourCharCode subtype;
    std::int32_t destination;
    std::int16_t size;
    // Value and state overlap at the same offset, so a test reads value for value messages (CAVL,
    // CURV) and state for touch messages (CTCH).
    std::int32_t value; // the 32-bit word at 38
    std::int16_t state; // the 16-bit word at 38
};

// A listener the module made, with what it set on it.
struct Listener
{
    // Keyed by the names the Set template instantiations carry; reading a key that was never set
    // through operator[] inserts it and yields 0.
    std::map<std::string, std::intptr_t> settings;
};

// The host's control-message service, written from the messages' layout:
// names get ids from 1000 up; messages are recorded; received messages
// wait in a queue with their task values.
struct ControlService
{
    // Filled by ReserveName in call order, so tests can check that the instance's name comes first
    // and each control's name follows under it.
    std::vector<std::pair<std::int32_t, std::string>> reserved; // (parent, name)
    std::vector<std::pair<std::int32_t, std::string>> freed;    // (parent, name or "<none>")
    // Incremented on every reservation, so in a single process the instance's name gets 1000 and
    // controls 1 to 3 get 1001 to 1003.
    std::int32_t nextId = 1000;
    std::vector<SentMessage> sent;
    // Objects made by NewListener with type 56 go here and any other type goes to others;
    // DeleteObject uses both sets to tell its own objects from the fake host's.
    std::set<Listener*> listeners;
    std::set<Listener*> others;
    struct Incoming
    {
        std::vector<std::uint8_t> bytes;
        // The value handed back with the message by GetTokenAndTaskVal; tests copy it from a
        // listener's task-value setting so that the module can find the control the message is
        // for.
        void* taskValue;
    };
    // GetTokenAndTaskVal hands out the front without removing it, and only DoneWithToken pops it,
    // so each served message must be marked done before the next one is reached.
    std::deque<Incoming> incoming;
    // Counts DoneWithToken calls, and so the messages the module let go, whether it used them or
    // not.
    int done = 0;
    int idles = 0;
    // Starts as a copy of the fake host's table in OfferControlMessages, which then swaps in the
    // functions below.
    HostLibraryTable table = {};
    // Holds the fake host's own delete, saved before FicDelete is replaced, so that objects this
    // service did not make still reach it.
    HostResult16(PT_STDCALL* fakeDelete)(void*) = nullptr;
};
// The table entries are plain function pointers with no context argument, so they reach the
// fixture's service through this pointer. It is set before the service is connected and cleared in
// the fixture's destructor.
ControlService* gService = nullptr;

// Copies the bytes instead of casting the pointer, so that unaligned offsets are fine; it reads in
// host byte order, matching how Receive writes.
std::uint32_t Word(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Records the request and hands out consecutive ids from nextId.
HostResult16 PT_STDCALL ReserveName(std::int32_t parent, const char* name, std::int32_t* out)
{
    gService->reserved.emplace_back(parent, name);
    *out = gService->nextId++;
    return 0;
}
// Answers 7 for any name; the gesture test expects the GIAC message at destination 7 for this
// reason.
HostResult16 PT_STDCALL GetNameId(std::int32_t, const char*, std::int32_t* out)
{
    *out = 7;
    return 0;
}
HostResult16 PT_STDCALL FreeName(std::int32_t parent, const char* name)
{
    gService->freed.emplace_back(parent, name ? name : "<none>");
    return 0;
}
// Decodes the message layout the module sends: destination at 0, type at 4, subtype at 8,
// manufacturer at 12, protocol at 16, source at 20, size at 36 and payload from 38. It checks that
// the fixed fields and the source match.
HostResult16 PT_STDCALL DispatchToken(void* token)
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(token);
    SentMessage message = {};
    message.destination = static_cast<std::int32_t>(Word(bytes));
    message.type = Word(bytes + 4);
    message.subtype = Word(bytes + 8);
    EXPECT_EQ(Word(bytes + 12), MakeFourCharCode("DGDN"));
    EXPECT_EQ(Word(bytes + 16), MakeFourCharCode("Ctrl"));
    EXPECT_EQ(Word(bytes + 20), Word(bytes)) << "source = destination";
    std::memcpy(&message.size, bytes + 36, 2);
    std::memcpy(&message.value, bytes + 38, 4);
    std::memcpy(&message.state, bytes + 38, 2);
    gService->sent.push_back(message);
    return 0;
}
// A null token tells the module that the queue is empty; in that case taskValue is left untouched.
HostResult16 PT_STDCALL GetTokenAndTaskVal(void*, void** context, void** taskValue, void** token)
{
    *context = nullptr;
    if (gService->incoming.empty())
    {
        *token = nullptr;
        return 0;
    }
    ControlService::Incoming& next = gService->incoming.front();
    *taskValue = next.taskValue;
    *token = next.bytes.data();
    return 0;
}
HostResult16 PT_STDCALL DoneWithToken(void*)
{
    // Popping here is what moves the queue on; without this call the same message would be served
    // again.
    ++gService->done;
    gService->incoming.pop_front();
    return 0;
}
HostResult16 PT_STDCALL DoIdle()
{
    // The Idle tests expect exactly one call per Idle, whatever the queue held.
    ++gService->idles;
    return 0;
}
// Listeners are objects of type 56; the group's own object is another.
void* PT_STDCALL NewListener(void*, std::int32_t type)
{
    // Allocated here and owned by the sets until DeleteObject or the fixture's destructor frees
    // it.
    Listener* listener = new Listener;
    (type == 56 ? gService->listeners : gService->others).insert(listener);
    return listener;
}
HostResult16 PT_STDCALL DeleteObject(void* object)
{
    Listener* listener = static_cast<Listener*>(object);
    // Only objects found in one of the sets are deleted here; anything else is forwarded to the
    // fake host's delete.
    if (gService->listeners.erase(listener) == 0 && gService->others.erase(listener) == 0)
        return gService->fakeDelete(object);
    delete listener;
    return 0;
}
// The table's setters are plain function pointers that cannot say which setting they are, so each
// name gets its own instantiation through the template argument.
template <const char* Name>
HostResult16 PT_STDCALL Set(void* listener, std::intptr_t value)
{
    static_cast<Listener*>(listener)->settings[Name] = value;
    return 0;
}
// Template arguments of type const char* need objects with static storage, hence these named
// arrays rather than string literals.
constexpr char kName[] = "name", kType[] = "type", kSubtype[] = "subtype", kGoal[] = "goal", kCritical[] = "critical",
               kLatest[] = "latest", kTaskValue[] = "taskValue", kTask[] = "task", kProtocol[] = "protocol",
               kManufacturer[] = "manufacturer";

// A process with an on/off control and two linear controls.
class ControlledProcess : public CProcess
{
public:
    // Controls are numbered in the order added. Frequency runs from 0 to 10 in 0.1 steps with
    // default 5 and is automatable. Gain runs from -12 to 12 in 0.5 steps and is not. The text
    // after a newline is the short name, so GetControlName answers "Frequency" and a
    // four-character fit answers "Freq".
    ControlledProcess()
    {
        AddHostControl(new CPluginControl_OnOff(kBypassID, "Master Bypass\nByp", 0, true, nullptr, nullptr));
        AddHostControl(new CPluginControl_Linear(kFirstParameterID, "Frequency\nFreq", 0.0, 10.0, 0.1, 5.0,
                                                 /*automatable=*/true, kNoPrefixRange, kNoPrefixRange));
        AddHostControl(new CPluginControl_Linear(kFirstParameterID + 1, "Gain", -12.0, 12.0, 0.5, 0.0,
                                                 /*automatable=*/false, kNoPrefixRange, kNoPrefixRange));
    }
    // Records each view notification, so tests can tell a value that was applied from one only
    // sent to the host.
    std::vector<std::pair<std::int32_t, std::int32_t>> shown; // NotifyControlView (control, value)
    std::vector<std::int32_t> applied;                        // ControlValueToAlgorithm
    // Counts messages that the base passed on to HandleControlMessage because it did not serve
    // them itself.
    int unhandled = 0;

    void NotifyControlView(std::int32_t control, std::int32_t value) override { shown.emplace_back(control, value); }
    void ControlValueToAlgorithm(std::int32_t control) override { applied.push_back(control); }
    std::int32_t HandleControlMessage(const std::uint8_t*, std::int16_t) override
    {
        ++unhandled;
        return 0;
    }
};

// Each test gets a fresh fake host, control service and group; a test that needs the service calls
// OfferControlMessages first.
class ProcessInstanceTest : public testing::Test
{
protected:
    // Run both here and in the destructor, so each test starts from and leaves the same
    // module-wide state.
    ProcessInstanceTest() { ResetModuleWideState(); }
    ~ProcessInstanceTest() override
    {
        // Disconnecting comes first, while gService is still set, so any table call made during it
        // still finds the service; the listeners a test never terminated are freed after it.
        group.DisconnectSDSServer();
        for (Listener* listener : service.listeners)
            delete listener;
        for (Listener* other : service.others)
            delete other;
        gService = nullptr;
        ResetModuleWideState();
    }

    // The host offers its control-message service from here on.
    void OfferControlMessages()
    {
        // A tick step of 0 keeps the host's clock still, so Idle can drain the whole queue; the
        // tick test sets the step to 1 afterwards.
        host.offersControlMessages = true;
        host.tickStep = 0;
        service.table = HostLibraries();
        // Saved before FicDelete is replaced below, since DeleteObject forwards unknown objects to
        // it.
        service.fakeDelete = service.table.FicDelete;
        service.table.FicSDSReserveName = &ReserveName;
        service.table.FicSDSGetNameId = &GetNameId;
        service.table.FicSDSFreeName = &FreeName;
        service.table.FicSDSDispatchToken = &DispatchToken;
        service.table.FicSDSGetTokenAndTaskVal = &GetTokenAndTaskVal;
        service.table.FicSDSDoneWithToken = &DoneWithToken;
        service.table.FicPersonalityDoIdle = &DoIdle;
        service.table.FicNewObject = &NewListener;
        service.table.FicDelete = &DeleteObject;
        service.table.FicSDSSetListenerName = &Set<kName>;
        service.table.FicSDSSetListenerType = &Set<kType>;
        service.table.FicSDSSetListenerSubtype = &Set<kSubtype>;
        service.table.FicSDSSetListenerGoal = &Set<kGoal>;
        service.table.FicSDSSetListenerCritical = &Set<kCritical>;
        service.table.FicSDSSetListenerLatest = &Set<kLatest>;
        service.table.FicSDSSetListenerTaskValue = &Set<kTaskValue>;
        service.table.FicSDSSetListenerTask = &Set<kTask>;
        service.table.FicSDSSetListenerProtocol = &Set<kProtocol>;
        service.table.FicSDSSetListenerManufacturer = &Set<kManufacturer>;
        // Set before the table is installed and the group connects, because connecting may already
        // call these functions.
        gService = &service;
        SetHostLibraries(&service.table);
        group.ConnectSDSServer();
        ASSERT_NE(ControlMessageObject(), nullptr);
    }

    // A received message of type / subtype with size bytes.
    void Receive(FourCharCode type, FourCharCode subtype, std::int16_t size, void* taskValue, std::int32_t value = 0)
    {
        // 64 zero bytes laid out as DispatchToken reads them, with type at 4, subtype at 8, size
        // at 36 and value at 38. The declared size is independent of the buffer, which lets tests
        // claim sizes shorter than the header.
        ControlService::Incoming message{std::vector<std::uint8_t>(64, 0), taskValue};
        std::memcpy(message.bytes.data() + 4, &type, 4);
        std::memcpy(message.bytes.data() + 8, &subtype, 4);
        std::memcpy(message.bytes.data() + 36, &size, 2);
        std::memcpy(message.bytes.data() + 38, &value, 4);
        service.incoming.push_back(message);
    }

    // The task value the module set on control's first listener.
    void* TaskValueOf(std::int32_t nameId)
    {
        // Reading kName through operator[] also inserts a 0 name into listeners that have none;
        // the set is ordered by pointer.
        for (Listener* listener : service.listeners)
            if (listener->settings[kName] == nameId)
                return reinterpret_cast<void*>(listener->settings[kTaskValue]);
        return nullptr;
    }

    // Declared first so that the fake host outlives the service and the group built on it.
    FakeHost host;
    ControlService service;
    IPlugNoUIGroup group;
};

// Control numbers from the host arrive as plain 32-bit integers, so the test uses zero, negatives,
// one past the end and both extremes.
TEST_F(ProcessInstanceTest, ControlsAreNumberedFromOneAndAnsweredOnlyInsideTheList)
{
    ControlledProcess process;
    process.InitializeProcess();
    std::int16_t count = 0;
    process.GetNumControls(&count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(process.GetControl(1).GetControlID(), kBypassID);
    // A null control is refused with an exception rather than stored.
    EXPECT_THROW(process.AddHostControl(nullptr), CDAEError);

    // Every control number the host may send outside 1..3, through every
    // query and change: no array is touched and the answers are the
    // defaults.
    for (std::int32_t control : {0, -1, 4, INT32_MIN, INT32_MAX})
    {
        // Labels any failure in this pass with the control number being tried.
        SCOPED_TRACE(control);
        EXPECT_FALSE(process.IsValidControlIndex(control));
        try
        {
            process.GetControl(control);
            ADD_FAILURE() << "no control";
        }
        catch (const CDAEError& error)
        {
            // GetControl has no control to return for a number outside the list, so it throws this
            // code instead.
            EXPECT_EQ(error.Code(), -7300);
        }
        std::int32_t value = 99;
        // The return code is 0 and the output is overwritten with 0, so a caller never sees the 99
        // left in place.
        EXPECT_EQ(process.GetControlValue(control, &value), 0);
        EXPECT_EQ(value, 0);
        std::int16_t automatable = 9;
        process.IsControlAutomatable(control, &automatable);
        EXPECT_EQ(automatable, 0);
        std::int32_t steps = 9;
        process.GetControlNumSteps(control, &steps);
        EXPECT_EQ(steps, 0);
        char name[40] = "x";
        process.GetControlName(control, name);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(process.SetControlValue(control, 5), 0);
        EXPECT_EQ(process.ApplyControlValue(control, 5), 0);
        EXPECT_EQ(process.BeginControlGesture(control), 0);
        EXPECT_EQ(process.EndControlGesture(control), 0);
        char text[40] = "x";
        process.Routine90(control, 0, text, 31);
        EXPECT_STREQ(text, "");
    }
    // No change for an out-of-range number reached the algorithm.
    EXPECT_TRUE(process.applied.empty());

    // Inside the list the controls answer.
    std::int16_t automatable = 0;
    // Gain was added as not automatable.
    process.IsControlAutomatable(3, &automatable);
    EXPECT_EQ(automatable, 0);
    process.IsControlAutomatable(2, &automatable);
    EXPECT_EQ(automatable, 1);
    std::int32_t steps = 0;
    process.GetControlNumSteps(2, &steps);
    EXPECT_EQ(steps, 101); // (10 - 0) / 0.1 + 1
    char name[40] = {};
    process.GetControlName(2, name);
    EXPECT_STREQ(name, "Frequency");
    char fitted[8] = {};
    std::int16_t flag = 9;
    // The requested length 4 matches the short name "Freq" after the newline, and the flag comes
    // back 0.
    process.ControlNameFitting(2, fitted, 4, 0, &flag);
    EXPECT_STREQ(fitted, "Freq");
    EXPECT_EQ(flag, 0);
    std::int32_t defaultValue = 0;
    process.GetControlDefaultValue(2, &defaultValue);
    // The host's query and the control's own default agree.
    EXPECT_EQ(defaultValue, process.GetControl(2).GetDefaultControlValue());
}

TEST_F(ProcessInstanceTest, ValueTextsAreLengthPrefixedAndBounded)
{
    ControlledProcess process;
    process.InitializeProcess();
    // 0x7FFFFFFF is the top of 0..10: "10.0" with one decimal.
    std::uint8_t text[300];
    std::memset(text, 0xAB, sizeof text);
    // The first byte is the length and the characters follow it, with no terminator.
    EXPECT_EQ(process.GetControlValueText(2, INT32_MAX, text, 31), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "10.0");
    // A length past what a length byte holds gives at most 255 characters.
    std::memset(text, 0xAB, sizeof text);
    // The length byte limits the text to 255 characters, so at most 256 bytes are written and byte
    // 299 keeps its fill.
    process.GetControlValueText(2, INT32_MAX, text, 100000);
    EXPECT_LE(text[0], 255);
    EXPECT_EQ(text[299], 0xAB);
    // Control 9 is outside the list, so the length byte is 0.
    process.GetControlValueText(9, INT32_MAX, text, 31);
    EXPECT_EQ(text[0], 0);

    std::int32_t value = 1;
    // The top of the range, 10, maps back to INT32_MAX, the inverse of the text above.
    EXPECT_EQ(process.ControlValueFromText(2, &value, "10"), 0);
    EXPECT_EQ(value, INT32_MAX);
    // Text that does not parse returns an error and also resets the output to 0.
    EXPECT_EQ(process.ControlValueFromText(2, &value, "loud"), -7401);
    EXPECT_EQ(value, 0);
    // Same conversion with the text and the output in the other order; 0 is the bottom of the
    // range, so it gives INT32_MIN.
    EXPECT_EQ(process.Routine175(2, const_cast<char*>("0"), &value), 0);
    EXPECT_EQ(value, INT32_MIN);
    // An out-of-range control returns 0 and sets the value to 0 rather than leaving 1.
    EXPECT_EQ(process.ControlValueFromText(5, &value, "3"), 0);
    EXPECT_EQ(value, 0);

    std::uint8_t valid = 9;
    // A digit is accepted for the numeric control, while an out-of-range control answers 0.
    process.IsControlKeyValid(2, '5', &valid);
    EXPECT_EQ(valid, 1);
    process.IsControlKeyValid(0, '5', &valid);
    EXPECT_EQ(valid, 0);
    FourCharCode view = 0;
    // The view id is the control's own id; outside the list the code is -7300 and the id "NONE".
    EXPECT_EQ(process.GetControlViewID(2, &view), 0);
    EXPECT_EQ(view, kFirstParameterID);
    EXPECT_EQ(process.GetControlViewID(4, &view), -7300);
    EXPECT_EQ(view, MakeFourCharCode("NONE"));
}

// The host's text holds length + 1 bytes: routine 90 (lengths above 99
// lowered by 100 first) writes a terminated text into them, routine 42 a
// length-prefixed one. Neither writes past them, nor anything at all when
// the host's length leaves no byte, for a control in the list or not.
TEST_F(ProcessInstanceTest, ValueTextsStayWithinTheHostsLength)
{
    ControlledProcess process;
    process.InitializeProcess();
    const struct
    {
        std::int32_t length;
        int room90; // bytes the host's text holds, routine 90
        int room42; // and routine 42
    } cases[] = {{31, 32, 32},   {3, 4, 4},  {0, 1, 1},  {131, 32, 132}, {100, 1, 101},
                 {99, 100, 100}, {-1, 0, 0}, {-2, 0, 0}, {-100, 0, 0},   {INT32_MIN, 0, 0}};
    // Control 9 is outside the list and must obey the same limits.
    for (const std::int32_t control : {2, 9})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE("control " + std::to_string(control) + ", length " + std::to_string(c.length));
            char text[300];
            std::memset(text, 0x5A, sizeof text);
            // INT32_MAX gives the longest text of the range, "10.0".
            EXPECT_EQ(process.Routine90(control, INT32_MAX, text, c.length), 0);
            // Every byte from the room onward must keep its fill.
            for (int i = c.room90; i < static_cast<int>(sizeof text); ++i)
                ASSERT_EQ(text[i], 0x5A) << "routine 90 wrote at " << i;
            if (c.room90 > 0)
            {
                // A terminated text needs a zero somewhere within its room.
                EXPECT_NE(std::memchr(text, 0, static_cast<std::size_t>(c.room90)), nullptr) << "unterminated";
            }

            std::uint8_t pascal[300];
            std::memset(pascal, 0x5A, sizeof pascal);
            EXPECT_EQ(process.GetControlValueText(control, INT32_MAX, pascal, c.length), 0);
            for (int i = c.room42; i < static_cast<int>(sizeof pascal); ++i)
                ASSERT_EQ(pascal[i], 0x5A) << "routine 42 wrote at " << i;
            if (c.room42 > 0)
            {
                // The length byte has to fit the characters within the room, so it must be below
                // it.
                EXPECT_LT(pascal[0], c.room42) << "length byte";
            }
        }
    }
}

// With no service offered, setting a value stores it, shows it, applies it and counts one change,
// all at once.
TEST_F(ProcessInstanceTest, WithoutTheServiceValuesAreAppliedAndShownDirectly)
{
    ControlledProcess process;
    process.InitializeProcess();
    EXPECT_EQ(process.SetControlValue(2, 1234), 0);
    std::int32_t value = 0;
    process.GetControlValue(2, &value);
    EXPECT_EQ(value, 1234);
    ASSERT_EQ(process.shown.size(), 1u);
    EXPECT_EQ(process.shown[0], std::make_pair(2, 1234));
    EXPECT_EQ(process.applied, std::vector<std::int32_t>{2});
    std::int32_t changes = 0;
    process.GetControlChangeCount(&changes);
    EXPECT_EQ(changes, 1);

    // Sums saturate at the ends of the control range.
    process.SetControlValue(2, INT32_MAX);
    // Adding 1 at the top stays at INT32_MAX instead of wrapping around.
    process.AddToControlValue(2, 1);
    process.GetControlValue(2, &value);
    EXPECT_EQ(value, INT32_MAX);
    process.SetControlValue(2, INT32_MIN);
    // The host's addition saturates at the bottom in the same way.
    process.AddToControlValueFromHost(2, -1);
    process.GetControlValue(2, &value);
    EXPECT_EQ(value, INT32_MIN);
}

TEST_F(ProcessInstanceTest, NamesAndListenersAreMadeForEveryControlAndFreedAtTheEnd)
{
    OfferControlMessages();
    {
        ControlledProcess process;
        process.InitializeProcess();
        // The instance's name, then one per control under it.
        ASSERT_EQ(service.reserved.size(), 4u);
        // The instance's name has parent 0 and carries the running instance number, so two
        // instances get different names.
        EXPECT_EQ(service.reserved[0].first, 0);
        EXPECT_EQ(service.reserved[0].second,
                  "Plug-Ins/Undefined BaseName/Inst" + std::to_string(RunningInstanceNumber()));
        const std::int32_t instanceId = process.InstanceNameId();
        // The instance's name is the first reservation, so it gets 1000.
        EXPECT_EQ(instanceId, 1000);
        EXPECT_EQ(service.reserved[1], std::make_pair(instanceId, std::string("Master Bypass")));
        EXPECT_EQ(service.reserved[2], std::make_pair(instanceId, std::string("Frequency")));
        EXPECT_EQ(process.ControlNameId(2), 1002);

        // Three listeners per control, each with its fixed settings.
        ASSERT_EQ(service.listeners.size(), 9u);
        std::multiset<std::pair<std::intptr_t, std::intptr_t>> kinds;
        for (Listener* listener : service.listeners)
        {
            auto& settings = listener->settings;
            kinds.insert({settings[kType], settings[kSubtype]});
            EXPECT_EQ(settings[kGoal], 0);
            EXPECT_EQ(settings[kCritical], 0);
            // Every listener has goal 0, critical 0 and latest 1, and names the group's
            // control-message object as its task.
            EXPECT_EQ(settings[kLatest], 1);
            EXPECT_EQ(settings[kTask], reinterpret_cast<std::intptr_t>(ControlMessageObject()));
            EXPECT_EQ(settings[kProtocol], static_cast<std::intptr_t>(MakeFourCharCode("Ctrl")));
            EXPECT_EQ(settings[kManufacturer], static_cast<std::intptr_t>(MakeFourCharCode("DGDN")));
            EXPECT_NE(settings[kTaskValue], 0);
        }
        const std::pair<FourCharCode, FourCharCode> expectedKinds[] = {
            {MakeFourCharCode("CURV"), MakeFourCharCode("CAVL")},
            {MakeFourCharCode("GETV"), MakeFourCharCode("CAVL")},
            {MakeFourCharCode("SETV"), MakeFourCharCode("CHIL")},
        };
        // Each kind appears three times, one per control.
        for (const auto& kind : expectedKinds)
            EXPECT_EQ(kinds.count({static_cast<std::intptr_t>(kind.first), static_cast<std::intptr_t>(kind.second)}),
                      3u);

        // Terminating deletes all nine listeners and frees the names, the controls' first and then
        // the instance's, passing a null name for the instance.
        process.TerminateOnce();
        EXPECT_TRUE(service.listeners.empty());
        // Every control's name, then the instance's.
        ASSERT_EQ(service.freed.size(), 4u);
        EXPECT_EQ(service.freed[0], std::make_pair(instanceId, std::string("Master Bypass")));
        EXPECT_EQ(service.freed[3], std::make_pair(instanceId, std::string("<none>")));
        // A terminated instance no longer holds a name id.
        EXPECT_EQ(process.InstanceNameId(), 0);
    }
}

// Routines 85 and 86 tell the host the ids its service gave the instance's
// name and each control's name: ids from 1000 in reservation order.
TEST_F(ProcessInstanceTest, NameIdRoutinesAnswerTheReservedIds)
{
    OfferControlMessages();
    ControlledProcess process;
    process.InitializeProcess();
    void* id = nullptr;
    EXPECT_EQ(process.Routine85(&id), 0);
    // The id comes back through a void pointer.
    EXPECT_EQ(id, reinterpret_cast<void*>(1000));
    const std::pair<std::int32_t, std::intptr_t> controls[] = {{1, 1001}, {2, 1002}, {3, 1003},
                                                               {4, 0},    {0, 0},    {-1, 0}};
    for (const auto& [control, expected] : controls)
    {
        // Seeded with -5 so the test can see that even an out-of-range control gets 0 written.
        id = reinterpret_cast<void*>(-5);
        EXPECT_EQ(process.Routine86(control, &id), 0) << control;
        EXPECT_EQ(id, reinterpret_cast<void*>(expected)) << control;
    }
    process.TerminateOnce();
    // After termination the instance's id reads as null.
    EXPECT_EQ(process.Routine85(&id), 0);
    EXPECT_EQ(id, nullptr);
}

TEST_F(ProcessInstanceTest, NestedGesturesSendOnePressAndOneRelease)
{
    OfferControlMessages();
    ControlledProcess process;
    process.InitializeProcess();
    // Cleared so that only the gesture's messages are counted.
    service.sent.clear();

    process.BeginControlGesture(2);
    process.BeginControlGesture(2);
    // Nested begins are counted, but only the outer begin and end produce messages.
    EXPECT_EQ(process.TouchCount(2), 2);
    process.EndControlGesture(2);
    process.EndControlGesture(2);
    EXPECT_EQ(process.TouchCount(2), 0);
    // An end without its begin is ignored: the next begin presses again.
    process.EndControlGesture(2);
    EXPECT_EQ(process.TouchCount(2), 0);

    ASSERT_EQ(service.sent.size(), 3u);
    EXPECT_EQ(service.sent[0].type, MakeFourCharCode("SETV"));
    EXPECT_EQ(service.sent[0].subtype, MakeFourCharCode("CTCH"));
    EXPECT_EQ(service.sent[0].state, 1);
    // The payload starts at 38, so a touch message carries 6 bytes, GIAC (size 38) none and a
    // value message (size 42) 4.
    EXPECT_EQ(service.sent[0].size, 44);
    EXPECT_EQ(service.sent[0].destination, 1002);
    EXPECT_EQ(service.sent[1].subtype, MakeFourCharCode("GIAC"));
    EXPECT_EQ(service.sent[1].destination, 7); // the root name
    EXPECT_EQ(service.sent[1].size, 38);
    EXPECT_EQ(service.sent[2].subtype, MakeFourCharCode("CTCH"));
    EXPECT_EQ(service.sent[2].state, 0);

    // Setting a value is one balanced gesture around the value message;
    // the host applies it later.
    service.sent.clear();
    // With the service offered, the value travels as a message and the local value stays unchanged
    // until the host applies it.
    EXPECT_EQ(process.SetControlValue(3, 77), 0);
    EXPECT_EQ(process.TouchCount(3), 0);
    ASSERT_EQ(service.sent.size(), 4u);
    EXPECT_EQ(service.sent[2].type, MakeFourCharCode("SETV"));
    EXPECT_EQ(service.sent[2].subtype, MakeFourCharCode("CAVL"));
    EXPECT_EQ(service.sent[2].value, 77);
    EXPECT_EQ(service.sent[2].size, 42);
    EXPECT_EQ(service.sent[2].destination, 1003);
    std::int32_t value = 0;
    process.GetControlValue(3, &value);
    EXPECT_NE(value, 77);

    // Applying it announces the current value.
    service.sent.clear();
    // Applying stores the value and reports it in one CURV message.
    process.ApplyControlValue(3, 77);
    ASSERT_EQ(service.sent.size(), 1u);
    EXPECT_EQ(service.sent[0].type, MakeFourCharCode("CURV"));
    EXPECT_EQ(service.sent[0].value, 77);
    process.GetControlValue(3, &value);
    EXPECT_EQ(value, 77);
    process.TerminateOnce();
}

TEST_F(ProcessInstanceTest, IdleServesMessagesForLiveControlsOnly)
{
    OfferControlMessages();
    // Held by pointer so it can be destroyed while the second instance keeps running.
    auto first = std::make_unique<ControlledProcess>();
    first->InitializeProcess();
    ControlledProcess second;
    second.InitializeProcess();
    // This gives the GETV request below a known value to answer with.
    first->ApplyControlValue(2, 4321);
    void* firstFrequency = TaskValueOf(first->ControlNameId(2));
    void* secondGain = TaskValueOf(second.ControlNameId(3));
    ASSERT_NE(firstFrequency, nullptr);
    ASSERT_NE(secondGain, nullptr);
    service.sent.clear();

    // A value asked for is answered from the instance the listener names,
    // whichever instance drains the queue.
    Receive(MakeFourCharCode("GETV"), MakeFourCharCode("CAVL"), 42, firstFrequency);
    // A current-value message for the second instance's Gain: 555 should be shown on its control
    // 3.
    Receive(MakeFourCharCode("CURV"), MakeFourCharCode("CAVL"), 42, secondGain, 555);
    // Too short for its value: let go unread.
    Receive(MakeFourCharCode("CURV"), MakeFourCharCode("CAVL"), 40, secondGain, 666);
    // Shorter than the header: let go.
    Receive(MakeFourCharCode("CURV"), MakeFourCharCode("CAVL"), 10, secondGain, 777);
    // Another kind goes to the draining instance.
    Receive(MakeFourCharCode("XXXX"), MakeFourCharCode("YYYY"), 38, nullptr);
    // A single Idle drains all five messages, since the host's clock is still.
    second.Idle();

    EXPECT_EQ(service.done, 5);
    EXPECT_EQ(service.idles, 1);
    ASSERT_EQ(service.sent.size(), 1u);
    EXPECT_EQ(service.sent[0].type, MakeFourCharCode("CURV"));
    EXPECT_EQ(service.sent[0].value, 4321);
    EXPECT_EQ(service.sent[0].destination, first->ControlNameId(2));
    ASSERT_EQ(second.shown.size(), 1u);
    EXPECT_EQ(second.shown[0], std::make_pair(3, 555));
    // Only the XXXX message reached HandleControlMessage; the short messages were let go without
    // it.
    EXPECT_EQ(second.unhandled, 1);

    // A task value that outlived its instance is recognised and ignored.
    first->TerminateOnce();
    first.reset();
    service.sent.clear();
    Receive(MakeFourCharCode("GETV"), MakeFourCharCode("CAVL"), 42, firstFrequency);
    second.Idle();
    EXPECT_TRUE(service.sent.empty());
    EXPECT_EQ(service.done, 6);
    second.TerminateOnce();
}

// A type whose resources hold one record of key 1: three items of one
// entry each.
class PagedType : public CDSPProcessType
{
public:
    std::int32_t GetTypeID(TypeID* out) override
    {
        *out = MakeFourCharCode("mzer");
        return 0;
    }
    std::int32_t GetInputChannelCount(std::int16_t* out) override
    {
        *out = 1;
        return 0;
    }
    // Output matches input, one channel.
    std::int32_t GetOutputChannelCount(std::int16_t* out) override { return GetInputChannelCount(out); }
    CProcess* NewProcessObject() override { return new CProcess(); }
};

TEST_F(ProcessInstanceTest, NegativePagesAndEntriesNameNothing)
{
    // Key 1, value 3, three entries 100, 200, 300; most significant byte
    // first.
    host.resources[{MakeFourCharCode("Page"), "mzer"}] = std::string("\0\1\0\3\0\3\0\x64\0\xC8\1\x2C\0\0", 14);
    PagedType type;
    std::int32_t id = 0;
    ASSERT_EQ(type.AddNewProcess(&id), 0);
    const FourCharCode kind = MakeFourCharCode("Page");
    // Two items a page: page 0 holds 100 and 200.
    EXPECT_EQ(type.Routine121(id, kind, 2, 0, 1), 200);
    // A negative page, even with a negative item count, gives 0 instead of reaching back into the
    // record.
    for (std::int16_t page : {-1, -2, INT16_MIN})
    {
        EXPECT_EQ(type.Routine121(id, kind, 2, page, 2), 0) << page;
        EXPECT_EQ(type.Routine121(id, kind, -1, page, 0), 0) << page;
    }
    // A negative entry gives 0 as well.
    EXPECT_EQ(type.Routine121(id, kind, 2, 1, -1), 0);
    EXPECT_EQ(type.Routine121(id, kind, -1, 1, -1), 0);
}

TEST_F(ProcessInstanceTest, IdleStopsAfterTwoHostTicks)
{
    OfferControlMessages();
    // Each tick read now advances the clock by one.
    host.tickStep = 1;
    ControlledProcess process;
    process.InitializeProcess();
    for (int i = 0; i < 5; ++i)
        Receive(MakeFourCharCode("XXXX"), MakeFourCharCode("YYYY"), 38, nullptr);
    process.Idle();
    // Ticks read: the start, then one before each message; the third read
    // is two ticks on.
    EXPECT_EQ(service.done, 1);
    EXPECT_EQ(service.idles, 1);
    process.TerminateOnce();
    // The four unserved messages are dropped here, before teardown.
    service.incoming.clear();
}
} // namespace
