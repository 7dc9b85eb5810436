/*
 * Keeps the settings that geoprocessing calls can fall back on, an output coordinate system and
 * three spatial grid sizes, and carries them to and from a stream as text. Load drains its stream
 * before it parses, and Save builds the whole text before a single Write, so a FileStream, which
 * holds a file's bytes in memory, can serve at either end. GPUtilities reads the settings through
 * IGPEnvironmentManager: the environment's coordinate system wins over the caller's, while a grid
 * size comes from the environment only where the caller asks for it. A FileStream has to be opened
 * before it is used.
 */
#include "arcobjects/engine/gpenvironment.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/shapeseam.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace aoengine {

namespace {

constexpr LONG kOpenForReading = 1;
constexpr LONG kOpenForWriting = 2;
constexpr std::string_view kOutputCoordinateSystem = "outputCoordinateSystem";
constexpr std::string_view kSpatialGrid = "spatialGrid";
// A size of the caller that stands for the environment's.
constexpr double kEnvironmentGrid = -1.0;

// Grids are numbered from 1 in the interface and in the stored text, so code that has passed this
// check indexes its arrays with grid - 1.
bool validGrid(LONG grid)
{
    return grid >= 1 && grid <= EnvironmentManager::kGrids;
}

// "spatialGrid<n> <size>": the grid's number and size.
bool parseGridLine(std::string_view line, LONG& grid, double& size)
{
    // The shortest line accepted has 14 characters, such as "spatialGrid1 5": 11 for the word,
    // then the digit, the space and one character of size. This keeps the two index reads below
    // inside the line.
    if (line.substr(0, kSpatialGrid.size()) != kSpatialGrid || line.size() < kSpatialGrid.size() + 3)
        return false;
    // Only one digit is read. Any other character gives a number outside 1 to 3 and fails the
    // check that follows.
    grid = line[kSpatialGrid.size()] - '0';
    if (!validGrid(grid) || line[kSpatialGrid.size() + 1] != ' ')
        return false;
    // strtod needs a terminated string, and the view points into the middle of a longer text.
    const std::string number(line.substr(kSpatialGrid.size() + 2));
    char* end = nullptr;
    size = std::strtod(number.c_str(), &end);
    // The number has to reach the end of the line, so "5 m" fails. strtod also accepts "inf" and
    // "nan", which the finite test turns away.
    return end && *end == '\0' && std::isfinite(size) && size >= 0.0;
}

// Constructing the one static instance registers the three classes during static initialization,
// before any of them is asked for by its class id.
struct Registration {
    Registration()
    {
        com::registerClassOf<FileStream>(CLSID_FileStream);
        com::registerClassOf<EnvironmentManager>(CLSID_GPEnvironmentManager);
        com::registerClassOf<GPUtilities>(CLSID_GPUtilities);
    }
};

const Registration registration;

}  // namespace

// FileStream

FileStream::~FileStream()
{
    // Nothing touches the disk until this point: Open only notes the path and Write only appends
    // to memory. The file therefore appears, or loses its old content, when the last reference
    // goes, even if nothing was written.
    if (writing_)
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes_;
}

HRESULT FileStream::Open(BSTR path, LONG mode)
{
    COM_FAULT_POINT("IFile::Open");
    path_ = utf8(com::bstrView(path));
    bytes_.clear();
    position_ = 0;
    writing_ = mode == kOpenForWriting;
    if (writing_)
        return S_OK;
    if (mode != kOpenForReading)
        return fail(E_INVALIDARG, "A file opens for reading (1) or writing (2).", IStream::iid);
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return fail(HRESULT_FROM_WIN32(2), "The file " + path_ + " cannot be opened.", IStream::iid);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    return S_OK;
}

HRESULT FileStream::Read(void* buffer, ULONG size, ULONG* read)
{
    COM_FAULT_POINT("IStream::Read");
    // position_ never passes the end of bytes_, so the subtraction cannot wrap. With 10 bytes and
    // position 8, a request for 4 copies 2 and returns S_FALSE, which still counts as success; at
    // the end the count is 0.
    const size_t count = std::min<size_t>(size, bytes_.size() - position_);
    if (count)
        std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (read)
        *read = static_cast<ULONG>(count);
    return count < size ? S_FALSE : S_OK;
}

HRESULT FileStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    COM_FAULT_POINT("IStream::Write");
    if (!writing_)
        return fail(E_ACCESSDENIED, "The file is not open for writing.", IStream::iid);
    bytes_.append(static_cast<const char*>(buffer), size);
    if (written)
        *written = size;
    return S_OK;
}

// EnvironmentManager

HRESULT EnvironmentManager::get_OutputCoordinateSystem(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGPEnvironmentManager::get_OutputCoordinateSystem");
    AOE_CHECK_OUT(reference);
    *reference = output_.GetInterfacePtr();
    // The caller receives its own reference and has to release it. With no coordinate system set,
    // the result is null and still S_OK.
    if (*reference)
        (*reference)->AddRef();
    return S_OK;
}

HRESULT EnvironmentManager::putref_OutputCoordinateSystem(ISpatialReference* reference)
{
    COM_FAULT_POINT("IGPEnvironmentManager::putref_OutputCoordinateSystem");
    output_ = reference;
    return S_OK;
}

HRESULT EnvironmentManager::get_SpatialGrid(LONG grid, double* size)
{
    COM_FAULT_POINT("IGPEnvironmentManager::get_SpatialGrid");
    AOE_CHECK_OUT(size);
    if (!validGrid(grid))
        return fail(E_INVALIDARG, "The environment has spatial grids 1 to 3.", IID_IGPEnvironmentManager);
    *size = grids_[grid - 1];
    return S_OK;
}

HRESULT EnvironmentManager::put_SpatialGrid(LONG grid, double size)
{
    COM_FAULT_POINT("IGPEnvironmentManager::put_SpatialGrid");
    if (!validGrid(grid))
        return fail(E_INVALIDARG, "The environment has spatial grids 1 to 3.", IID_IGPEnvironmentManager);
    if (!std::isfinite(size) || size < 0.0)
        return fail(E_INVALIDARG, "A spatial grid is 0 or a positive size.", IID_IGPEnvironmentManager);
    grids_[grid - 1] = size;
    return S_OK;
}

HRESULT EnvironmentManager::Load(IStream* stream)
{
    COM_FAULT_POINT("IPersistStream::Load");
    if (!stream)
        return fail(E_POINTER, "There is no stream to load from.", IPersistStream::iid);
    std::string text;
    char chunk[4096];
    // A short chunk marks the end of the stream. A text of exactly 4096 bytes takes a second read
    // that returns 0 bytes. S_FALSE from Read passes the FAILED test, so the last chunk is kept.
    for (;;) {
        ULONG got = 0;
        if (HRESULT hr = stream->Read(chunk, sizeof chunk, &got); FAILED(hr))
            return hr;
        text.append(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    // The old settings go before parsing starts, because Save leaves out what is not set: a grid
    // without a line has to end up 0, and an empty text yields an empty environment.
    output_ = nullptr;
    std::fill(std::begin(grids_), std::end(grids_), 0.0);
    std::string_view rest(text);
    for (;;) {
        if (rest.empty())
            return S_OK;
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        LONG grid = 0;
        double size = 0.0;
        if (parseGridLine(line, grid, size)) {
            grids_[grid - 1] = size;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            continue;
        }
        // Grid lines may come in any number, and the last one may lack its newline. The first
        // other line has to be the coordinate system's heading, with a newline after it.
        if (line != kOutputCoordinateSystem || end == std::string_view::npos)
            return fail(E_INVALIDARG, "The stream holds no geoprocessing environment.", IPersistStream::iid);
        // Everything after the heading belongs to the reference, further newlines included, so no
        // grid line can follow it.
        rest = rest.substr(end + 1);
        break;
    }
    com::Ptr<ISpatialReference> reference;
    if (HRESULT hr = decodeSpatialReference(utf16(rest), &reference); FAILED(hr))
        return fail(hr, "The output coordinate system of the environment cannot be read.",
                    IPersistStream::iid);
    output_ = reference;
    return S_OK;
}

HRESULT EnvironmentManager::Save(IStream* stream, BOOL)
{
    COM_FAULT_POINT("IPersistStream::Save");
    if (!stream)
        return fail(E_POINTER, "There is no stream to save to.", IPersistStream::iid);
    std::string text;
    for (LONG grid = 1; grid <= kGrids; ++grid)
        if (grids_[grid - 1] > 0.0) {
            std::ostringstream line;
            // 17 significant digits are enough for a double to come back from its text unchanged.
            line.precision(17);
            line << kSpatialGrid << grid << ' ' << grids_[grid - 1] << '\n';
            text += line.str();
        }
    if (output_) {
        std::u16string reference;
        if (HRESULT hr = encodeSpatialReference(output_, reference); FAILED(hr))
            return hr;
        text += std::string(kOutputCoordinateSystem) + "\n" + utf8(reference);
    }
    // An environment with nothing set writes no bytes, which Load accepts as empty.
    if (text.empty())
        return S_OK;
    return stream->Write(text.data(), static_cast<ULONG>(text.size()), nullptr);
}

// GPUtilities

HRESULT GPUtilities::GetGPSpRefEnv(IGPEnvironmentManager* environment, ISpatialReference* current, IEnvelope*,
                                   double, double, double, double, IUnknown*, ISpatialReference** result)
{
    COM_FAULT_POINT("IGPUtilities::GetGPSpRefEnv");
    AOE_CHECK_OUT(result);
    *result = nullptr;
    if (!environment)
        return fail(E_POINTER, "There is no geoprocessing environment.", IID_IGPUtilities);
    com::Ptr<ISpatialReference> output;
    if (HRESULT hr = environment->get_OutputCoordinateSystem(&output); FAILED(hr))
        return hr;
    // The caller's reference serves only when the environment has none. The pointer is borrowed
    // here; the AddRef below gives the caller its own reference before output releases the
    // environment's.
    ISpatialReference* chosen = output ? output.GetInterfacePtr() : current;
    if (!chosen)
        return fail(E_POINTER, "Neither the environment nor the caller gives a spatial reference.",
                    IID_IGPUtilities);
    *result = chosen;
    chosen->AddRef();
    return S_OK;
}

HRESULT GPUtilities::SetGridIndex(IGPEnvironmentManager* environment, IUnknown*, double grid1, double grid2,
                                  double grid3, IUnknown*, IGeometryDef* definition)
{
    COM_FAULT_POINT("IGPUtilities::SetGridIndex");
    if (!environment)
        return fail(E_POINTER, "There is no geoprocessing environment.", IID_IGPUtilities);
    com::Ptr<IGeometryDefEdit> edit(definition);
    if (!edit)
        return fail(definition ? E_NOINTERFACE : E_POINTER, "There is no geometry definition to change.",
                    IID_IGPUtilities);
    const double given[EnvironmentManager::kGrids] = {grid1, grid2, grid3};
    // All sizes are collected and checked before the definition is touched, so a bad size leaves
    // it as it was.
    std::vector<double> sizes;
    for (LONG grid = 1; grid <= EnvironmentManager::kGrids; ++grid) {
        double size = given[grid - 1];
        // Exactly -1 asks for the environment's size; other negative values fail the check below,
        // which the environment's own value has to pass as well.
        if (size == kEnvironmentGrid) {
            if (HRESULT hr = environment->get_SpatialGrid(grid, &size); FAILED(hr))
                return hr;
        }
        if (!std::isfinite(size) || size < 0.0)
            return fail(E_INVALIDARG, "A grid size is 0, positive or -1 for the environment's.",
                        IID_IGPUtilities);
        // A 0 ends the list and later sizes are not looked at. With -1, 0, 50 and an environment
        // grid 1 of 10, the result is the single grid 10.
        if (size == 0.0)
            break;
        if (!sizes.empty() && size <= sizes.back())
            return fail(E_INVALIDARG, "Each grid is larger than the one below it.", IID_IGPUtilities);
        sizes.push_back(size);
    }
    // When the first grid is already 0, the definition still gets one grid, of size 0.
    if (sizes.empty())
        sizes.push_back(0.0);
    // The count is set before the sizes that fill it. The definition numbers its grids from 0,
    // unlike the environment.
    if (HRESULT hr = edit->put_GridCount(static_cast<LONG>(sizes.size())); FAILED(hr))
        return hr;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (HRESULT hr = edit->put_GridSize(static_cast<LONG>(i), sizes[i]); FAILED(hr))
            return hr;
    return S_OK;
}

}  // namespace aoengine
