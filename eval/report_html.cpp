/*
 * Builds the results page as one string: a heading with the report's input, the plots or a note in
 * their place, the text summary, and links to the data files. Images and links are bare file
 * names, so the page finds them only in its own directory.
 */
#include "eval/report_html.h"

namespace eval {
namespace {

// Reads the source once and never its own output, so the ampersand of a new entity is not escaped
// again.
std::string escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string format_report_html(const EvaluationReport& report, bool with_plots) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Evaluation of " + escape(report.input) +
        "</title>\n<style>body{font-family:sans-serif;margin:2em} pre{background:#f4f4f4;padding:1em}"
        " img{margin:0.5em;border:1px solid #ccc}</style></head><body>\n<h1>Evaluation of " +
        escape(report.input) + "</h1>\n";
    if (with_plots)
        html += "<div><img src=\"det.png\" alt=\"DET curve\"><img src=\"scores.png\" alt=\"score histograms\">"
                "<img src=\"nfiq.png\" alt=\"NFIQ histogram\"></div>\n";
    else
        html += "<p>The plots were not drawn (a build without Qt).</p>\n";
    // The summary must go through escape, since a < in it would otherwise be read as the start of
    // a tag.
    html += "<pre>" + escape(format_summary(report)) + "</pre>\n";
    html += "<p>Every figure is computed from <a href=\"scores.tsv\">scores.tsv</a> and "
            "<a href=\"images.tsv\">images.tsv</a>; <a href=\"report.json\">report.json</a> holds them all.</p>\n"
            "</body></html>\n";
    return html;
}

}  // namespace eval
