#include "shell/ImagenJpeg.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pulsara::jpeg
{

namespace
{

// The library's own error handler ends the process; this one jumps back to the decoder,
// which then gives up on the picture. A warning about damaged data is treated the same
// way: a picture the library had to patch up is not the picture that was stored.
struct Errores {
    jpeg_error_mgr mgr;
    std::jmp_buf salto;
};

[[noreturn]] void alFallar(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errores *>(info->err)->salto, 1);
}

void alAvisar(j_common_ptr info, int nivel)
{
    if (nivel < 0)
        std::longjmp(reinterpret_cast<Errores *>(info->err)->salto, 1);
}

void sinMensajes(j_common_ptr) {}

// Everything below the jump point keeps its state in this object, so nothing with a
// destructor lives in a frame that longjmp skips.
struct Decodificador {
    jpeg_decompress_struct info{};
    Errores errores{};
    QImage imagen;

    bool ejecutar(const QByteArray &datos)
    {
        info.err = jpeg_std_error(&errores.mgr);
        errores.mgr.error_exit = alFallar;
        errores.mgr.emit_message = alAvisar;
        errores.mgr.output_message = sinMensajes;
        if (setjmp(errores.salto)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(datos.constData()),
                     static_cast<unsigned long>(datos.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        if (info.output_components != 3)
            return terminarSinImagen();
        imagen = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                        QImage::Format_RGB888);
        if (imagen.isNull())
            return terminarSinImagen();
        while (info.output_scanline < info.output_height) {
            JSAMPROW fila = imagen.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &fila, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }

    bool terminarSinImagen()
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
};

} // namespace

QImage decodificar(const QByteArray &datos)
{
    if (datos.isEmpty())
        return {};
    Decodificador d;
    if (!d.ejecutar(datos))
        return {};
    return d.imagen;
}

QImage cargar(const QString &ruta)
{
    QFile fichero(ruta);
    if (!fichero.open(QIODevice::ReadOnly))
        return {};
    return decodificar(fichero.readAll());
}

} // namespace pulsara::jpeg
