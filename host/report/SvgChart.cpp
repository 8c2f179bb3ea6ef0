#include "host/report/SvgChart.h"

#include <algorithm>
#include <cstdio>

#include "host/report/HtmlText.h"

namespace marrowby::host {

namespace {

constexpr int kWidth = 560;
constexpr int kRow = 22;
constexpr int kBarHeight = 15;
// A label character is at most about this wide at the reports' 12px font (capitals and digits,
// as in HRG codes, are the widest).
constexpr int kCharWidth = 8;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string open(const std::string& title, int height, const char* kind) {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart ") + kind +
         "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
         "\" width=\"" + std::to_string(kWidth) + "\" role=\"img\" aria-label=\"" + escapeHtml(title) +
         "\"><title>" + escapeHtml(title) + "</title>";
}

std::string valueText(const ChartBar& bar) {
  std::string text = groupedNumber(bar.value);
  if (!bar.note.empty()) text += " (" + bar.note + ")";
  return text;
}

std::string barGroup(const ChartBar& bar) {
  return "<g class=\"bar\" data-label=\"" + escapeHtml(bar.label) + "\" data-value=\"" +
         std::to_string(bar.value) + "\">";
}

}  // namespace

std::string horizontalBarChart(const std::string& title, const std::vector<ChartBar>& bars) {
  std::size_t longest = 4;
  std::uint64_t largest = 0;
  for (const ChartBar& bar : bars) {
    longest = std::max(longest, bar.label.size());
    largest = std::max(largest, bar.value);
  }
  const int labelWidth = std::min<int>(290, static_cast<int>(longest) * kCharWidth + 14);
  // A longer label is cut to fit; the whole of it is the bar's tooltip (and in the table beside).
  const std::size_t fits = static_cast<std::size_t>((labelWidth - 14) / kCharWidth);
  const int valueWidth = 120;
  const int barSpace = kWidth - labelWidth - valueWidth;
  const int height = std::max<int>(kRow, static_cast<int>(bars.size()) * kRow) + 4;
  std::string svg = open(title, height, "hbar");
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const ChartBar& bar = bars[i];
    const double width = largest == 0 ? 0.0 : barSpace * static_cast<double>(bar.value) / largest;
    const int top = static_cast<int>(i) * kRow + 2;
    const std::string middle = std::to_string(top + kBarHeight - 3);
    const std::string label =
        bar.label.size() <= fits ? bar.label : bar.label.substr(0, fits - 1) + "\u2026";
    svg += barGroup(bar) + "<title>" + escapeHtml(bar.label + ": " + valueText(bar)) + "</title>";
    svg += "<text class=\"label\" x=\"" + std::to_string(labelWidth - 6) + "\" y=\"" + middle +
           "\" text-anchor=\"end\">" + escapeHtml(label) + "</text>";
    svg += "<rect x=\"" + std::to_string(labelWidth) + "\" y=\"" + std::to_string(top) +
           "\" width=\"" + number(std::max(width, bar.value > 0 ? 1.0 : 0.0)) + "\" height=\"" +
           std::to_string(kBarHeight) + "\" rx=\"2\"/>";
    svg += "<text class=\"value\" x=\"" + number(labelWidth + width + 5) + "\" y=\"" + middle +
           "\">" + escapeHtml(valueText(bar)) + "</text></g>";
  }
  return svg + "</svg>";
}

std::string columnChart(const std::string& title, const std::vector<ChartBar>& bars) {
  std::uint64_t largest = 0;
  for (const ChartBar& bar : bars) largest = std::max(largest, bar.value);
  const int plotTop = 18, plotHeight = 150, left = 10;
  const int height = plotTop + plotHeight + 40;
  const double slot = bars.empty() ? 0.0 : static_cast<double>(kWidth - 2 * left) / bars.size();
  const double width = std::max(2.0, slot * 0.75);
  std::string svg = open(title, height, "columns");
  svg += "<line class=\"axis\" x1=\"" + std::to_string(left) + "\" y1=\"" +
         std::to_string(plotTop + plotHeight) + "\" x2=\"" + std::to_string(kWidth - left) +
         "\" y2=\"" + std::to_string(plotTop + plotHeight) + "\"/>";
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const ChartBar& bar = bars[i];
    const double h = largest == 0 ? 0.0 : plotHeight * static_cast<double>(bar.value) / largest;
    const double x = left + slot * i + (slot - width) / 2;
    const double centre = x + width / 2;
    svg += barGroup(bar);
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(plotTop + plotHeight - h) + "\" width=\"" +
           number(width) + "\" height=\"" + number(h) + "\" rx=\"2\"/>";
    svg += "<text class=\"value\" x=\"" + number(centre) + "\" y=\"" +
           number(plotTop + plotHeight - h - 4) + "\" text-anchor=\"middle\">" +
           escapeHtml(groupedNumber(bar.value)) + "</text>";
    svg += "<text class=\"label\" x=\"" + number(centre) + "\" y=\"" +
           std::to_string(plotTop + plotHeight + 16) + "\" text-anchor=\"middle\">" +
           escapeHtml(bar.label) + "</text></g>";
  }
  return svg + "</svg>";
}

std::string stackedBarChart(const std::string& title, const std::vector<ChartSegment>& segments) {
  std::uint64_t total = 0;
  for (const ChartSegment& segment : segments) total += segment.value;
  const int legendTop = 44;
  const int height = legendTop + static_cast<int>(segments.size()) * kRow;
  std::string svg = open(title, height, "stacked");
  double x = 0;
  for (const ChartSegment& segment : segments) {
    if (segment.value == 0 || total == 0) continue;
    const double width = kWidth * static_cast<double>(segment.value) / total;
    svg += "<rect class=\"segment\" x=\"" + number(x) + "\" y=\"4\" width=\"" + number(width) +
           "\" height=\"28\" style=\"fill:" + escapeHtml(segment.colour) + "\"><title>" +
           escapeHtml(segment.label + ": " + groupedNumber(segment.value)) + "</title></rect>";
    x += width;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ChartSegment& segment = segments[i];
    const int top = legendTop + static_cast<int>(i) * kRow;
    svg += "<g class=\"bar\" data-label=\"" + escapeHtml(segment.label) + "\" data-value=\"" +
           std::to_string(segment.value) + "\">";
    svg += "<rect x=\"0\" y=\"" + std::to_string(top) + "\" width=\"12\" height=\"12\" rx=\"2\" style=\"fill:" +
           escapeHtml(segment.colour) + "\"/>";
    svg += "<text class=\"label\" x=\"20\" y=\"" + std::to_string(top + 10) + "\">" +
           escapeHtml(segment.label + "  " + groupedNumber(segment.value) + "  (" +
                      percentText(segment.value, total) + ")") +
           "</text></g>";
  }
  return svg + "</svg>";
}

}  // namespace marrowby::host
