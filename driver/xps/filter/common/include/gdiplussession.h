// Keeps GDI+ started for the life of the object that holds it: the filters that measure text
// (tab, separator-page and layout filters) hold one per filter object.
#pragma once

#include "gdiplusflat.h"

class CGdiplusSession {
 public:
  CGdiplusSession() {
    GdiplusStartupInput input{1, nullptr, FALSE, FALSE};
    m_status = GdiplusStartup(&m_token, &input, nullptr);
  }
  virtual ~CGdiplusSession() {
    if (m_status == Ok) GdiplusShutdown(m_token);
    m_token = 0;
    m_status = GdiplusNotInitialized;
  }
  CGdiplusSession(const CGdiplusSession&) = delete;
  CGdiplusSession& operator=(const CGdiplusSession&) = delete;
  GpStatus Status() const { return m_status; }

 private:
  ULONG_PTR m_token = 0;
  GpStatus m_status = GdiplusNotInitialized;
};
