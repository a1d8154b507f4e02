#pragma once

class QWidget;

namespace VeVU {

// Modal boxes with the framework's and FFmpeg's about texts (the HTML forms of
// aboutVeVU_HTML() and aboutFFmpeg_HTML()).
void about(QWidget *parent = nullptr);
void aboutFFmpeg(QWidget *parent = nullptr);

} // namespace VeVU
