// Group controls: an invisible control whose value chooses which of its
// groups of controls is shown, and a switch that chooses the group by the
// area pressed. The canvas owns the members; a group only lists them.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/controls/IControl.h"

// Shows one of its groups, (int)((groups - 1) * value + 0.5), and hides the
// others; hidden itself, it hides every group. Draws nothing; ignores the
// wheel and double clicks. Null members and groups outside the list are
// skipped.
class IGroupControl : public IControl
{
public:
    // Blend kind 0, weight 1; group 0 selected. [editor][allocates]
    IGroupControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings);

    void MouseDoubleClick(int x, int y, const IMouseKeys& keys) override;        // [editor]
    void MouseWheel(int x, int y, const IMouseKeys& keys, int notches) override; // [editor]
    bool Paint(IEditorCanvas* canvas) override;                                  // [editor]
    // As the base; then, unless hidden, only the current group is shown.
    void TakePlugValue(double normalised, int binding) override; // [host, editor][caller locks]
    // Hiding hides every group; showing shows the current one.
    void SetHidden(bool hide) override; // [editor]

    // ---- appended virtual operations ----
    // SetHidden(false) / SetHidden(true) on every member of group g.
    virtual void ShowGroup(int group); // [host, editor]
    virtual void HideGroup(int group); // [host, editor]
    // The group the value chooses, within the groups (0 without any).
    virtual int CurrentGroup(); // [host, editor]

    // Appends a group of members (null entries allowed), hides it and shows
    // group 0. [editor][allocates]
    void AddGroup(const std::vector<IControl*>& members);

    // [editor]
    int GroupCount() const { return static_cast<int>(mGroups.size()); }
    // Group g's members; empty for g outside the groups.
    const std::vector<IControl*>& GroupMembers(int group) const;
    int SelectedGroup() const { return mSelectedGroup; }

protected:
    void SetSelectedGroup(int group) { mSelectedGroup = group; }

private:
    // Members of group g hidden or shown; nothing for g outside the groups.
    void SetGroupHidden(int group, bool hide);
    void HideEveryGroup();

    std::int32_t mSelectedGroup = 0;
    std::vector<std::vector<IControl*>> mGroups; // members not owned
};

// A group control whose press selects the group whose target area holds
// the point (area i belongs to group i) and sends i / (areas - 1).
class IGroupControlSwitch : public IGroupControl
{
public:
    // [editor][allocates]
    IGroupControlSwitch(IPlugBase* plug, const IBounds& bounds, const std::vector<IBounds>& targetAreas,
                        const ParamBindingSet& bindings);

    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]

    const std::vector<IBounds>& TargetAreas() const { return mTargetAreas; } // [editor]

private:
    std::vector<IBounds> mTargetAreas;
};
