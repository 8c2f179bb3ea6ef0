#pragma once
// Small charts drawn as inline SVG text, for the HTML reports: horizontal bars, vertical columns
// (a histogram) and one stacked bar. Every chart is an <svg role="img"> with a title naming what
// it shows, and every bar carries its label and value in data-label and data-value attributes, so
// that a test (or a script) reads the figures from the page. Texts are escaped here; sizes are in
// CSS pixels and the drawing scales to the width of its box.

#include <cstdint>
#include <string>
#include <vector>

namespace marrowby::host {

struct ChartBar {
  std::string label;
  std::uint64_t value = 0;
  std::string note;  // written after the value ("12.5%"), may be empty
};

struct ChartSegment {
  std::string label;
  std::uint64_t value = 0;
  std::string colour;  // a CSS colour
};

// One bar per entry, top to bottom in the given order, the longest as wide as the drawing.
std::string horizontalBarChart(const std::string& title, const std::vector<ChartBar>& bars);

// One column per entry, left to right in the given order, labelled underneath.
std::string columnChart(const std::string& title, const std::vector<ChartBar>& bars);

// One bar split into the segments, in order, with a legend underneath. Segments of 0 are left
// out of the bar but kept in the legend.
std::string stackedBarChart(const std::string& title, const std::vector<ChartSegment>& segments);

}  // namespace marrowby::host
