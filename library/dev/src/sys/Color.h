#pragma once

#include <cstdint>
#include <string>

// Colours are 32-bit words 0xAARRGGBB; alpha 0xFF is opaque.

// Hexadecimal, decimal and fractional notations, names and random colours.
// Never fails: unknown text gives white.
std::uint32_t GetColorByString(const std::string& text);
// The fractional notations only ("1.0 0.5 0 1", "1.f 0.f 0.f").
std::uint32_t GetColorByString01(const std::string& text);
// Exactly 8 lower-case hexadecimal digits.
std::string GetStringByColor(std::uint32_t color);

namespace SYS {

// Each channel is the low 8 bits of round-to-nearest-even(value × 255).
std::uint32_t PackColor(float red, float green, float blue, float alpha);
std::uint32_t PackColor(float red, float green, float blue);
// Hue in degrees, saturation and value in [0, 1].
std::uint32_t HsvToColor(float hue, float saturation, float value, float alpha);

// Four-float colour, nominally each channel in [0, 1].
struct Rgba
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Rgba() = default;
    Rgba(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    Rgba& operator+=(const Rgba& other);
    Rgba& operator-=(const Rgba& other);
    Rgba& operator*=(float factor);
    Rgba operator+(const Rgba& other) const;
    Rgba operator-(const Rgba& other) const;
    Rgba operator*(float factor) const;

    // from + (to − from) × t on each channel.
    static Rgba Lerp(const Rgba& from, const Rgba& to, float t);
    void Lerp(const Rgba& to, float t);

    // The channels × 255 ("255 127.5 0 255"); the raw form as they are.
    std::string ToString() const;
    std::string ToRawString() const;
    // Every channel in [0, 1]; a channel that is not a number fails.
    bool IsValid() const;
    void Invert();
};

// Colour-valued properties of a holder with typed Read and Write (name,
// type code, data, count), such as the configuration accessor: a colour is an
// array of four floats (type code 14).
namespace RgbaPropertyDetail {
const int floatArrayType = 14;
// Converts to whatever type-code type the holder declares.
struct TypeCode
{
    template <class Type>
    operator Type() const { return static_cast<Type>(floatArrayType); }
};
} // namespace RgbaPropertyDetail

// A missing holder or property leaves the value unchanged.
template <class Holder>
void GetRgbaProperty(Holder* holder, const std::string& name, Rgba& value)
{
    float channels[4];
    if (!holder || !holder->Read(name, RgbaPropertyDetail::TypeCode(), channels, 4))
        return;
    value = Rgba(channels[0], channels[1], channels[2], channels[3]);
}

// An empty name writes nothing.
template <class Holder>
bool SetRgbaProperty(Holder* holder, const std::string& name, const Rgba& value)
{
    if (!holder || name.empty())
        return false;
    const float channels[4] = {value.r, value.g, value.b, value.a};
    return holder->Write(name, RgbaPropertyDetail::TypeCode(), channels, 4);
}

} // namespace SYS
