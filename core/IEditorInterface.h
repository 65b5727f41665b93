// What the plug-in base needs from its editor canvas. The canvas implements
// these (in its own slot order: the drawing surface first); the base owns
// the canvas through this interface and deletes it.
#pragma once

class IEditorInterface
{
public:
    // Creates the drawing surface once the controls exist and hold their
    // values.
    virtual void CreateDrawSurface() = 0;

    // Deleting the editor deletes its controls.
    virtual ~IEditorInterface() {}

    // Moves every control bound to the parameter to value: a normalised
    // position when normalised is set, otherwise the parameter's plain value
    // (the canvas converts it). An index naming no parameter does nothing.
    virtual void UpdateControlsFromPlug(int index, double value, bool normalised) = 0;
};
