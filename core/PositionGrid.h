// The normalised positions (0..1) at which a road can set a parameter: a
// VST 2 host keeps each as a 32-bit float, Pro Tools as one of its 2^32
// control values; a road with no copy of its own sets any double.
#pragma once

class PositionGrid
{
public:
    enum Direction : int
    {
        kDown = -1,
        kUp = 1
    };

    virtual ~PositionGrid() = default;

    // [any thread] The grid's position nearest x (x in 0..1).
    virtual double Nearest(double x) const = 0;
    // [any thread] The grid's neighbour of its own position x in the
    // direction; x itself at the grid's end.
    virtual double Next(double x, Direction direction) const = 0;
};

// The positions from 0 to 1 in steps of 2^-53 (the spacing of the doubles
// just below 1) from any position: Nearest(x) is x itself.
class FinePositionGrid : public PositionGrid
{
public:
    double Nearest(double x) const override;
    double Next(double x, Direction direction) const override;
};

// [any thread] The one fine grid, for roads that set any position.
const PositionGrid& FinePositions();

// The positions a 32-bit float holds from 0 to 1: what a VST 2 host's copy
// of a position (getParameter, then setParameter) keeps exactly.
class FloatPositionGrid : public PositionGrid
{
public:
    double Nearest(double x) const override;
    double Next(double x, Direction direction) const override;
};

// [any thread] The one float grid, for the VST 2 adapter.
const PositionGrid& FloatPositions();
