// Bitmaps of our drawing kit. Pixels are 32-bit 0xAARRGGBB (alpha, red,
// green, blue; not premultiplied), rows top-down; a row holds RowSpan()
// pixels, of which the first Width() are the image.
#pragma once

#include <cstdint>
#include <vector>

class LICE_IBitmap
{
public:
    virtual ~LICE_IBitmap() = default;
    // Size in pixels; 0 x 0 for an empty bitmap.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The first pixel of row 0; null for an empty bitmap.
    virtual std::uint32_t* Pixels() = 0;
    virtual const std::uint32_t* Pixels() const = 0;
    // Pixels from the start of one row to the start of the next.
    virtual int RowSpan() const = 0;
    // New size: the same size keeps the pixels, another makes them all zero;
    // false when memory ran out or a size is negative, and the bitmap is
    // then empty.
    virtual bool Resize(int width, int height) = 0;
    // A system bitmap's device context (Windows); null for others.
    virtual void* DeviceContext() const { return nullptr; }
};

// A bitmap in heap memory; rows padded to a multiple of rowAlignment pixels
// (1 or less: no padding).
class LICE_MemBitmap : public LICE_IBitmap
{
public:
    LICE_MemBitmap(int width = 0, int height = 0, int rowAlignment = 1);

    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    std::uint32_t* Pixels() override { return mPixels.empty() ? nullptr : mPixels.data(); }
    const std::uint32_t* Pixels() const override { return mPixels.empty() ? nullptr : mPixels.data(); }
    int RowSpan() const override { return mSpan; }
    bool Resize(int width, int height) override;

private:
    int mWidth = 0;
    int mHeight = 0;
    int mSpan = 0;
    int mAlignment = 1;
    std::vector<std::uint32_t> mPixels;
};

// A bitmap the window system can draw from: on Windows a top-down 32-bit
// DIB section selected into a memory device context; natively plain memory
// (no device context).
class LICE_SysBitmap : public LICE_IBitmap
{
public:
    LICE_SysBitmap(int width = 0, int height = 0);
    ~LICE_SysBitmap() override;
    LICE_SysBitmap(const LICE_SysBitmap&) = delete;
    LICE_SysBitmap& operator=(const LICE_SysBitmap&) = delete;

    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    std::uint32_t* Pixels() override { return mPixels; }
    const std::uint32_t* Pixels() const override { return mPixels; }
    int RowSpan() const override { return mWidth; }
    bool Resize(int width, int height) override;
    void* DeviceContext() const override { return mDeviceContext; }

private:
    void Release();

    int mWidth = 0;
    int mHeight = 0;
    std::uint32_t* mPixels = nullptr;
    void* mDeviceContext = nullptr; // HDC on Windows
    void* mSection = nullptr;       // HBITMAP on Windows; the memory natively
    void* mOldObject = nullptr;     // what the device context held before
};
