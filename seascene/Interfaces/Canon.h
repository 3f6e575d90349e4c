#pragma once

// One gun of a ship as the battle reads it: where it sits in the ship's frame and on which side.
class CCanon
{
public:
    virtual const float* Position() const { return position; }
    // 1 on the right side, 0 on the left.
    virtual unsigned char IsRight() const { return side; }
    virtual ~CCanon() = default;

    float position[3] = {0.0f, 0.0f, 0.0f};
    // 0 to 4.8: the lid opens up to 2.4, the barrel runs out above it.
    float state = 0.0f;
    unsigned char present = 0;
    unsigned char side = 0;
    int number = 0;
};
