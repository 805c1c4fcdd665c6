#include "resources/pictures/generator/palettize.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace palettize {

namespace {

using Rgb = std::array<int, 3>;

Rgb channels(QRgb pixel)
{
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// One distinct colour of the picture and how many pixels have it.
struct ColourCount
{
    Rgb rgb;
    std::int64_t pixels;
};

// A box of median cut: a run of the colour list.
struct Box
{
    std::size_t begin;
    std::size_t end;

    std::int64_t pixels(const std::vector<ColourCount> &colours) const
    {
        std::int64_t total = 0;
        for (std::size_t i = begin; i < end; ++i)
            total += colours[i].pixels;
        return total;
    }

    // The channel with the widest spread of values, and that spread.
    std::pair<int, int> widestChannel(const std::vector<ColourCount> &colours) const
    {
        int best = 0;
        int bestRange = -1;
        for (int channel = 0; channel < 3; ++channel) {
            int low = 255;
            int high = 0;
            for (std::size_t i = begin; i < end; ++i) {
                low = std::min(low, colours[i].rgb[channel]);
                high = std::max(high, colours[i].rgb[channel]);
            }
            if (high - low > bestRange) {
                best = channel;
                bestRange = high - low;
            }
        }
        return {best, bestRange};
    }
};

std::vector<ColourCount> countColours(const QImage &image)
{
    std::vector<QRgb> pixels;
    pixels.reserve(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y) | 0xff000000u);
    std::sort(pixels.begin(), pixels.end());

    std::vector<ColourCount> colours;
    for (const QRgb pixel : pixels) {
        if (colours.empty()
            || qRgb(colours.back().rgb[0], colours.back().rgb[1], colours.back().rgb[2]) != pixel)
            colours.push_back({channels(pixel), 0});
        ++colours.back().pixels;
    }
    return colours;
}

// Splits boxes until there are enough or none holds more than one colour.
// The first half of the splits go to the boxes with the most pixels times the
// widest spread, which gives large areas such as the sky their fine steps;
// the rest go to the widest boxes by spread alone, so small but colourful
// parts such as a soft glow still get colours of their own. Each box is split
// at the pixel-weighted median of its widest channel.
std::vector<Box> medianCut(std::vector<ColourCount> &colours, int boxCount)
{
    std::vector<Box> boxes {{0, colours.size()}};
    while (int(boxes.size()) < boxCount) {
        std::size_t chosen = boxes.size();
        double bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            const double spread = double(boxes[i].widestChannel(colours).second);
            const bool byPopulation = int(boxes.size()) < boxCount / 2;
            const double score = byPopulation
                ? double(boxes[i].pixels(colours)) * spread
                : spread * spread * std::sqrt(double(boxes[i].pixels(colours)));
            if (chosen == boxes.size() || score > bestScore) {
                chosen = i;
                bestScore = score;
            }
        }
        if (chosen == boxes.size())
            break;

        Box &box = boxes[chosen];
        const int channel = box.widestChannel(colours).first;
        std::sort(colours.begin() + std::ptrdiff_t(box.begin),
                  colours.begin() + std::ptrdiff_t(box.end),
                  [channel](const ColourCount &a, const ColourCount &b) {
                      if (a.rgb[channel] != b.rgb[channel])
                          return a.rgb[channel] < b.rgb[channel];
                      return a.rgb < b.rgb;
                  });
        const std::int64_t half = box.pixels(colours) / 2;
        std::int64_t seen = 0;
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i < box.end - 1; ++i) {
            seen += colours[i].pixels;
            split = i + 1;
            if (seen >= half)
                break;
        }
        const Box upper {split, box.end};
        box.end = split;
        boxes.push_back(upper);
    }
    return boxes;
}

QRgb averageColour(const Box &box, const std::vector<ColourCount> &colours)
{
    std::array<double, 3> sum {};
    double pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] += double(colours[i].rgb[channel]) * double(colours[i].pixels);
        pixels += double(colours[i].pixels);
    }
    return qRgb(int(std::lround(sum[0] / pixels)), int(std::lround(sum[1] / pixels)),
                int(std::lround(sum[2] / pixels)));
}

QList<QRgb> choosePalette(const QImage &image, int paletteSize)
{
    std::vector<ColourCount> colours = countColours(image);
    QList<QRgb> palette;
    for (const Box &box : medianCut(colours, paletteSize))
        palette.append(averageColour(box, colours));
    // Dark to light, so that neighbouring entries look alike.
    std::sort(palette.begin(), palette.end(), [](QRgb a, QRgb b) {
        const int lightA = qGray(a);
        const int lightB = qGray(b);
        return lightA != lightB ? lightA < lightB : a < b;
    });
    while (palette.size() < paletteSize)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

class NearestEntry
{
public:
    explicit NearestEntry(const QList<QRgb> &palette) : m_palette(palette) {}

    int operator()(const Rgb &rgb)
    {
        const std::uint32_t key = std::uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
        const auto found = m_cache.find(key);
        if (found != m_cache.end())
            return found->second;
        int best = 0;
        int bestDistance = -1;
        for (int i = 0; i < m_palette.size(); ++i) {
            const Rgb entry = channels(m_palette[i]);
            const int dr = entry[0] - rgb[0];
            const int dg = entry[1] - rgb[1];
            const int db = entry[2] - rgb[2];
            const int distance = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        m_cache.emplace(key, best);
        return best;
    }

private:
    const QList<QRgb> &m_palette;
    std::unordered_map<std::uint32_t, int> m_cache;
};

}  // namespace

// The share of each pixel's error passed on to its neighbours. Slightly less
// than all of it keeps faint gradients free of stray far-off colours, which
// full error diffusion throws up where the palette is sparse.
constexpr double carriedError = 0.85;

QImage toOwnPalette(const QImage &image, int paletteSize)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const QList<QRgb> palette = choosePalette(source, std::clamp(paletteSize, 1, 256));
    NearestEntry nearest(palette);

    const int width = source.width();
    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);

    // Errors carried to this row and the next, one slot of margin each side.
    using ErrorRow = std::vector<std::array<double, 3>>;
    ErrorRow current(std::size_t(width) + 2, {0, 0, 0});
    ErrorRow next(std::size_t(width) + 2, {0, 0, 0});

    for (int y = 0; y < source.height(); ++y) {
        // Serpentine order: every other row runs right to left, which keeps
        // the error from piling up along one side.
        const bool leftToRight = y % 2 == 0;
        const int step = leftToRight ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = leftToRight ? i : width - 1 - i;
            const std::size_t slot = std::size_t(x) + 1;
            const Rgb original = channels(source.pixel(x, y));
            Rgb wanted;
            for (int channel = 0; channel < 3; ++channel)
                wanted[channel] = std::clamp(
                    int(std::lround(original[channel] + current[slot][channel])), 0, 255);

            const int entry = nearest(wanted);
            indexed.setPixel(x, y, uint(entry));

            const Rgb chosen = channels(palette[entry]);
            for (int channel = 0; channel < 3; ++channel) {
                const double error = (wanted[channel] - chosen[channel]) * carriedError;
                current[std::size_t(x + step) + 1][channel] += error * 7 / 16;
                next[std::size_t(x - step) + 1][channel] += error * 3 / 16;
                next[slot][channel] += error * 5 / 16;
                next[std::size_t(x + step) + 1][channel] += error * 1 / 16;
            }
        }
        std::swap(current, next);
        std::fill(next.begin(), next.end(), std::array<double, 3> {0, 0, 0});
    }
    return indexed;
}

}  // namespace palettize
