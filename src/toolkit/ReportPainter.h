#pragma once

#include "toolkit/ReportPage.h"

class QPainter;

namespace brl {

// Paints one laid-out page. dotsPerMm is the device's resolution; the device's logical
// resolution must match it, so point sizes come out right (printers, PDF writers and images
// made by renderPage do).
void paintPage(QPainter& painter, const Page& page, double dotsPerMm);

} // namespace brl
