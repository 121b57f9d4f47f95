// Draws the suite's ratios as a bar chart: one bar per figure from the ratio
// 1 (launcher and baseline equal) to its ratio, on a logarithmic axis so that
// a ratio of 25 and one of 0.95 are both readable; its goal as a tick, green
// where the goal is met and red where it is not.
//
//   bench_chart TABLE.tsv OUT.png
// Each line of the table: label, ratio, goal, and "max" when the ratio must
// stay at or below the goal or "min" when it must reach it.
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string Label;
    double Ratio = 0;
    double Goal = 0;
    bool GoalIsMaximum = true;
};

constexpr int WIDTH = 1000;
constexpr int ROW_HEIGHT = 34;
constexpr int LEFT = 360;
constexpr int TOP = 50;
constexpr int RIGHT_MARGIN = 80;

std::vector<Row> ReadTable(const char* path) {
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Row row;
        std::string kind;
        if (std::getline(fields, row.Label, '\t') && fields >> row.Ratio >> row.Goal >> kind) {
            row.GoalIsMaximum = kind != "min";
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_chart TABLE.tsv OUT.png\n");
        return 2;
    }
    const std::vector<Row> rows = ReadTable(argv[1]);
    if (rows.empty()) {
        std::fprintf(stderr, "bench_chart: no rows in %s\n", argv[1]);
        return 1;
    }
    // The axis runs over whole powers of ten around every ratio and goal.
    double low = 1.0;
    double high = 1.0;
    for (const Row& row : rows) {
        for (double value : {row.Ratio, row.Goal}) {
            if (value > 0) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
    }
    const double lowLog = std::floor(std::log10(low));
    const double highLog = std::max(lowLog + 1, std::ceil(std::log10(high)));
    const double barWidth = WIDTH - LEFT - RIGHT_MARGIN;
    auto xOf = [&](double value) {
        const double v = std::clamp(std::log10(std::max(value, 1e-9)), lowLog, highLog);
        return LEFT + barWidth * (v - lowLog) / (highLog - lowLog);
    };
    const int bottom = TOP + static_cast<int>(rows.size()) * ROW_HEIGHT;
    const int height = bottom + 40;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 15);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, 16, 28);
    cairo_show_text(cr, "Launcher against its baseline (ratio, logarithmic; tick = goal)");

    // Grid lines at 1, 2 and 5 of every power of ten, labelled below.
    cairo_set_font_size(cr, 11);
    cairo_set_line_width(cr, 1);
    for (double power = lowLog; power <= highLog; ++power) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double value = step * std::pow(10.0, power);
            if (std::log10(value) > highLog + 1e-9) {
                continue;
            }
            const double x = xOf(value);
            const bool one = std::fabs(value - 1.0) < 1e-9;
            cairo_set_source_rgb(cr, one ? 0.35 : 0.85, one ? 0.35 : 0.85, one ? 0.35 : 0.85);
            cairo_move_to(cr, x, TOP - 6);
            cairo_line_to(cr, x, bottom);
            cairo_stroke(cr);
            char text[16];
            std::snprintf(text, sizeof text, "%g", value);
            cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
            cairo_move_to(cr, x - 6, bottom + 16);
            cairo_show_text(cr, text);
        }
    }

    cairo_set_font_size(cr, 13);
    const double one = xOf(1.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const double y = TOP + i * ROW_HEIGHT;
        const bool met = row.GoalIsMaximum ? row.Ratio <= row.Goal : row.Ratio >= row.Goal;
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_move_to(cr, 16, y + 20);
        cairo_show_text(cr, row.Label.c_str());
        if (met) {
            cairo_set_source_rgb(cr, 0.25, 0.62, 0.35);
        } else {
            cairo_set_source_rgb(cr, 0.82, 0.27, 0.22);
        }
        const double end = xOf(row.Ratio);
        cairo_rectangle(cr, std::min(one, end), y + 6, std::max(2.0, std::fabs(end - one)),
                        ROW_HEIGHT - 12);
        cairo_fill(cr);
        const double goalX = xOf(row.Goal);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, goalX, y + 2);
        cairo_line_to(cr, goalX, y + ROW_HEIGHT - 2);
        cairo_stroke(cr);
        char value[32];
        std::snprintf(value, sizeof value, "%.3f", row.Ratio);
        cairo_move_to(cr, WIDTH - RIGHT_MARGIN + 12, y + 21);
        cairo_show_text(cr, value);
    }
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "bench_chart: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
