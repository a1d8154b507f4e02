/*
 * Shows the modal about boxes for VeVU and FFmpeg, with titles translated in the VeVU context and
 * HTML texts as bodies.
 */
#include "VeVU/AboutBoxes.h"

#include "VeVU/Global.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace VeVU {

void about(QWidget *parent)
{
    QMessageBox::about(parent, QCoreApplication::translate("VeVU", "About VeVU"), aboutVeVU_HTML());
}

void aboutFFmpeg(QWidget *parent)
{
    QMessageBox::about(parent, QCoreApplication::translate("VeVU", "About FFmpeg"),
                       aboutFFmpeg_HTML());
}

} // namespace VeVU
