/*
 * Does matrix and vector arithmetic for row vectors, and writes a region of a surface to an image
 * file. The arithmetic works on copies, so out may be one of the inputs; it returns out, or null
 * for a matrix that cannot be inverted. Saving writes 32-bit surfaces as PNG through libpng and
 * hands other file or pixel formats to SaveSurfaceThroughMemory.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include <png.h>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3DXTextureFile.h"

namespace D3D9 {

Matrix* D3DXMatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b)
{
    // The sums are added onto a default Matrix, so its elements have to begin at zero.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a->m[i][k] * b->m[k][j];
    *out = r;
    return out;
}

Matrix* D3DXMatrixInverse(Matrix* out, float* determinant, const Matrix* m)
{
    // Gauss-Jordan with partial pivoting on a double copy.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m->m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    double det = 1.0;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // Without a usable pivot the matrix counts as singular, and out and determinant keep their
        // old values. The limit is absolute, so a matrix of very small entries is refused too.
        if (std::fabs(a[pivot][c]) < 1e-12)
            return nullptr;
        if (pivot != c) {
            for (int j = 0; j < 8; ++j)
                std::swap(a[c][j], a[pivot][j]);
            // Swapping two rows flips the determinant's sign; the product of the pivots gives its
            // size.
            det = -det;
        }
        det *= a[c][c];
        const double scale = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] *= scale;
        // Clearing the column above and below the pivot turns the left half into the identity and
        // leaves the inverse in the right half.
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<float>(a[i][j + 4]);
    if (determinant)
        *determinant = static_cast<float>(det);
    return out;
}

Vector3* D3DXVec3TransformNormal(Vector3* out, const Vector3* v, const Matrix* m)
{
    const Vector3 in = *v;
    // The fourth row is left out, so a translation does not change a direction.
    out->x = in.x * m->m[0][0] + in.y * m->m[1][0] + in.z * m->m[2][0];
    out->y = in.x * m->m[0][1] + in.y * m->m[1][1] + in.z * m->m[2][1];
    out->z = in.x * m->m[0][2] + in.y * m->m[1][2] + in.z * m->m[2][2];
    return out;
}

namespace {

// Owns the libpng structures and the file, so each early return below releases whatever had been
// set up by then.
struct PngFile
{
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
    }
};

} // namespace

int32_t D3DXSaveSurfaceToFile(const std::string& path, uint32_t fileFormat, Surface* surface, const void*,
                              const Rect* rect)
{
    if (!surface || !surface->GetPixels())
        return Result::INVALIDCALL;
    const uint32_t format = surface->GetFormat();
    if (fileFormat != ImageFileFormat::PNG || (format != Format::A8R8G8B8 && format != Format::X8R8G8B8 &&
                                               format != Format::UNKNOWN))
        return SaveSurfaceThroughMemory(path, fileFormat, surface, nullptr, rect);
    Rect area{0, 0, static_cast<int32_t>(surface->GetWidth()), static_cast<int32_t>(surface->GetHeight())};
    if (rect)
        area = *rect;
    // Right and bottom are exclusive: left 10 and right 20 give 10 columns. The test comes before
    // fopen, so a bad rectangle does not truncate an existing file.
    if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(surface->GetWidth()) ||
        area.bottom > static_cast<int32_t>(surface->GetHeight()) || area.right <= area.left || area.bottom <= area.top)
        return Result::INVALIDCALL;
    const bool opaque = surface->GetFormat() != Format::A8R8G8B8;
    const uint32_t width = static_cast<uint32_t>(area.right - area.left);
    const uint32_t height = static_cast<uint32_t>(area.bottom - area.top);

    PngFile out;
    out.file = std::fopen(path.c_str(), "wbe");
    if (!out.file)
        return Result::FAIL;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!out.png)
        return Result::OUTOFMEMORY;
    out.info = png_create_info_struct(out.png);
    if (!out.info)
        return Result::OUTOFMEMORY;
    std::vector<png_byte> row(std::size_t(width) * 4);
    // libpng reports errors by jumping back here. The objects out and row are built before this
    // point, so the return still runs their destructors.
    if (setjmp(png_jmpbuf(out.png)))
        return Result::FAIL;
    png_init_io(out.png, out.file);
    png_set_IHDR(out.png, out.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows lie GetWidth() pixels apart, whatever the width of the rectangle.
        const uint32_t* source = surface->GetPixels() + std::size_t(area.top + y) * surface->GetWidth() + area.left;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t argb = source[x];
            // PNG wants the bytes in the order red, green, blue, alpha: 0x80112233 becomes 11 22
            // 33 80, or 11 22 33 FF for an opaque surface.
            row[x * 4 + 0] = static_cast<png_byte>(argb >> 16);
            row[x * 4 + 1] = static_cast<png_byte>(argb >> 8);
            row[x * 4 + 2] = static_cast<png_byte>(argb);
            row[x * 4 + 3] = opaque ? 0xFF : static_cast<png_byte>(argb >> 24);
        }
        png_write_row(out.png, row.data());
    }
    png_write_end(out.png, nullptr);
    return Result::OK;
}

} // namespace D3D9
