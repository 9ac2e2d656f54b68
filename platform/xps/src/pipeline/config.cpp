/*
 * Reads the list of filters from an XML configuration and creates a filter object from a shared
 * library. Load keeps the filters in document order, along with the configuration's folder;
 * PipelineJob::Run joins that folder and each library name into the path it hands to CreateFilter.
 * Load reports problems by throwing ConfigError, while CreateFilter answers an HRESULT and, when
 * asked, a text.
 */
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "xmlread.h"
#include "xpspackage.h"
#include "objbase.h"
#include "wstr.h"
#include "xpspipeline.h"

namespace xpshost {
namespace {

// A library named in a configuration is a plain file name: it can only name a file in the
// configuration's own folder. "NAME.DLL" maps to the shared object NAME.so.
std::string LibraryFile(const std::string& dll) {
  if (dll.empty() || dll.find('/') != std::string::npos || dll.find('\\') != std::string::npos || dll == "." || dll == ".." ||
      dll.find(':') != std::string::npos || dll[0] == '.')
    throw ConfigError("filter library \"" + dll + "\" is not a plain file name");
  std::string file = dll;
  // Longer than four characters means something is left before the extension: "Scale.DLL" becomes
  // "Scale.so", with the case of the stem kept.
  if (file.size() > 4) {
    std::string ext = file.substr(file.size() - 4);
    for (auto& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") file = file.substr(0, file.size() - 4) + ".so";
  }
  return file;
}

}  // namespace

PipelineConfig PipelineConfig::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot open the pipeline configuration");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string xml = ss.str();
  PipelineConfig config;
  // Made absolute now, so a later change of the working directory does not move the place filters
  // are loaded from.
  config.folder = std::filesystem::absolute(std::filesystem::path(path)).parent_path().string();
  xpspkg::XmlDocPtr doc;
  try {
    doc = xpspkg::ParsePartXml(path, xml.data(), xml.size());
  } catch (const xpspkg::PackageError& e) {
    // Rethrown as ConfigError, so a parse failure reaches the caller as the same type as the other
    // configuration errors.
    throw ConfigError(e.what());
  }
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !xmlStrEqual(root->name, BAD_CAST "Filters")) throw ConfigError(path + ": the root element is not Filters");
  for (xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || !xmlStrEqual(n->name, BAD_CAST "Filter")) continue;
    FilterEntry f;
    std::string dll, clsid;
    if (!xpspkg::GetAttribute(n, "dll", dll) || !xpspkg::GetAttribute(n, "clsid", clsid))
      throw ConfigError(path + ": a Filter needs dll and clsid");
    xpspkg::GetAttribute(n, "name", f.name);
    f.library = LibraryFile(dll);
    // The name is what messages show, so it falls back to the dll attribute as written, not to the
    // mapped file name.
    if (f.name.empty()) f.name = dll;
    std::u16string w = Utf8ToUtf16(clsid);
    if (FAILED(CLSIDFromString(w.c_str(), &f.clsid))) throw ConfigError(path + ": filter \"" + f.name + "\" has a bad clsid \"" + clsid + "\"");
    config.filters.push_back(std::move(f));
  }
  if (config.filters.empty()) throw ConfigError(path + ": no filter is named");
  return config;
}

HRESULT CreateFilter(const std::string& libraryPath, REFCLSID clsid, IPrintPipelineFilter** filter, std::string* error) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  // RTLD_NOW resolves the library's functions here, so a missing one fails the load instead of a
  // running job. RTLD_LOCAL keeps one filter's symbols from satisfying another's.
  void* lib = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    if (error) *error = dlerror();
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(dlsym(lib, "DllGetClassObject"));
  if (!get) {
    if (error) *error = "the library exports no DllGetClassObject";
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  HRESULT hr = get(clsid, IID_IPrintPipelineFilter, reinterpret_cast<void**>(filter));
  if (FAILED(hr) && error) *error = "the library does not serve the class id";
  // Success without an object becomes a failure, because callers use the pointer once the result
  // is a success.
  if (SUCCEEDED(hr) && !*filter) hr = E_UNEXPECTED;
  return hr;
}

}  // namespace xpshost
