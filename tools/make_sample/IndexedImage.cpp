/*
 * Turns a picture into an indexed one in two passes over its pixels. The first counts the colours
 * in coarse cells, from which median cut chooses up to 256 palette entries. The second maps each
 * pixel to an entry and hands the rounding error on to neighbours not yet visited. Both passes use
 * the same cell numbers, five bits per channel with red on top, to index the histogram and the
 * lookup table.
 */
#include "IndexedImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Colours are counted in cells of 32 levels per channel.
constexpr int CellBits = 5;
constexpr int Cells = 1 << (3 * CellBits);

// Drops the low three bits of each channel, so the inputs must lie in 0 to 255. For example (255,
// 128, 0) gives 31 << 10 | 16 << 5 | 0 = 32256.
int cellOf(int r, int g, int b)
{
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

// Undoes cellOf() for one channel, 0 being red: cell 32256 with channel 1 gives 1008 & 31 = 16.
int channelOf(int cell, int channel)
{
    return (cell >> (5 * (2 - channel))) & 31;
}

// The sums keep the full 8-bit values, so a palette colour can be finer than the cells' steps of
// eight.
struct Cell {
    quint64 count = 0;
    std::array<quint64, 3> sum{};
};

// The last three fields are derived from cells, so a box is rebuilt with makeBox() whenever its
// cells change.
struct Box {
    std::vector<int> cells;
    quint64 count = 0;
    int widest = 0; // channel with the largest spread
    int spread = 0;
};

Box makeBox(std::vector<int> cells, const std::vector<Cell>& histogram)
{
    Box box;
    box.cells = std::move(cells);
    // Starting with the limits swapped lets the first cell set both. A box without cells keeps
    // high below low and so has spread 0.
    std::array<int, 3> low{31, 31, 31}, high{0, 0, 0};
    for (int cell : box.cells) {
        box.count += histogram[cell].count;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channelOf(cell, c));
            high[c] = std::max(high[c], channelOf(cell, c));
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.spread) {
            box.spread = high[c] - low[c];
            box.widest = c;
        }
    }
    return box;
}

// Median cut: split the box that is both wide and well used, at the median of its widest channel.
QList<QRgb> choosePalette(const std::vector<Cell>& histogram, int wanted)
{
    std::vector<int> used;
    for (int cell = 0; cell < Cells; ++cell) {
        if (histogram[cell].count > 0)
            used.push_back(cell);
    }
    std::vector<Box> boxes;
    boxes.push_back(makeBox(std::move(used), histogram));
    while (int(boxes.size()) < wanted) {
        auto best = boxes.end();
        double bestScore = 0;
        for (auto box = boxes.begin(); box != boxes.end(); ++box) {
            // A box of 500 pixels with spread 10 scores 5000 and is split before one of 100 pixels
            // with spread 31, which scores 3100.
            const double score = double(box->spread) * double(box->count);
            if (box->cells.size() > 1 && score > bestScore) {
                bestScore = score;
                best = box;
            }
        }
        // Nothing is left to split when the picture has few colours; the palette is then shorter
        // than wanted.
        if (best == boxes.end())
            break;
        const int channel = best->widest;
        std::vector<int> cells = std::move(best->cells);
        std::sort(cells.begin(), cells.end(),
                  [channel](int a, int b) { return channelOf(a, channel) < channelOf(b, channel); });
        const quint64 half = best->count / 2;
        quint64 seen = 0;
        size_t split = 1;
        // The split stays between 1 and size - 1, so neither part is empty. Counts of 10, 50, 30
        // and 10 have half = 50; seen is 10, then 60, and the loop stops with two cells in each
        // part.
        for (; split < cells.size() - 1; ++split) {
            seen += histogram[cells[split - 1]].count;
            if (seen >= half)
                break;
        }
        std::vector<int> upper(cells.begin() + qsizetype(split), cells.end());
        cells.resize(split);
        *best = makeBox(std::move(cells), histogram);
        // Appending may move the boxes and invalidate best, so best has to be refilled before
        // this.
        boxes.push_back(makeBox(std::move(upper), histogram));
    }

    QList<QRgb> palette;
    for (const Box& box : boxes) {
        std::array<quint64, 3> sum{};
        for (int cell : box.cells) {
            for (int c = 0; c < 3; ++c)
                sum[c] += histogram[cell].sum[c];
        }
        // Keeps a picture without pixels from dividing by zero; its palette is a single black
        // entry.
        const quint64 n = std::max<quint64>(1, box.count);
        palette.append(qRgb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)));
    }
    return palette;
}

// Squared distance with green weighted most, as the eye is most sensitive to it. On a tie the
// lower index wins.
int nearest(const QList<QRgb>& palette, int r, int g, int b)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - b;
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace

QImage toIndexed8(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    std::vector<Cell> histogram(Cells);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            Cell& cell = histogram[cellOf(qRed(line[x]), qGreen(line[x]), qBlue(line[x]))];
            ++cell.count;
            cell.sum[0] += qRed(line[x]);
            cell.sum[1] += qGreen(line[x]);
            cell.sum[2] += qBlue(line[x]);
        }
    }
    const QList<QRgb> palette = choosePalette(histogram, 256);

    QImage result(width, height, QImage::Format_Indexed8);
    result.setColorTable(palette);
    // Remembers the entry found for each cell, -1 meaning not searched yet, so that nearest() runs
    // once per cell instead of once per pixel.
    std::vector<int> lookup(Cells, -1);
    // Floyd–Steinberg error diffusion; rows of accumulated error with a guard column on either side.
    std::vector<float> current(3 * (width + 2)), next(3 * (width + 2));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = result.scanLine(y);
        // After the swap below, next still holds the errors of a finished row.
        std::fill(next.begin(), next.end(), 0.0f);
        for (int x = 0; x < width; ++x) {
            float* error = &current[3 * (x + 1)];
            // The error can push a value past either end, and cellOf() needs 0 to 255.
            const int r = std::clamp(int(qRed(line[x]) + error[0] + 0.5f), 0, 255);
            const int g = std::clamp(int(qGreen(line[x]) + error[1] + 0.5f), 0, 255);
            const int b = std::clamp(int(qBlue(line[x]) + error[2] + 0.5f), 0, 255);
            int& index = lookup[cellOf(r, g, b)];
            if (index < 0)
                index = nearest(palette, r | 4, g | 4, b | 4);
            out[x] = uchar(index);
            const float diff[3] = {float(r - qRed(palette[index])), float(g - qGreen(palette[index])),
                                   float(b - qBlue(palette[index]))};
            // The four shares add up to 16/16, so no error is lost inside the picture: a
            // difference of 16 gives 7 to the right, then 3, 5 and 1 below. At the borders the
            // guard columns take the outer shares.
            for (int c = 0; c < 3; ++c) {
                current[3 * (x + 2) + c] += diff[c] * 7 / 16;
                next[3 * x + c] += diff[c] * 3 / 16;
                next[3 * (x + 1) + c] += diff[c] * 5 / 16;
                next[3 * (x + 2) + c] += diff[c] * 1 / 16;
            }
        }
        std::swap(current, next);
    }
    return result;
}
