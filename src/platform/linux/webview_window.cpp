// The one translation unit that includes GTK and WebKitGTK: window, web view, custom scheme,
// navigation policy, dialogs and the opener.
#include "platform/linux/webview_window.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/view_rules.hpp"
#include "platform/linux/test_registry.hpp"

namespace brindlecote {

namespace {

// The thread that initialised GTK; GTK calls happen there only.
std::thread::id g_thread_principal;
std::atomic<bool> g_loop_ativo{false};

gboolean executar_tarefa(gpointer dados) {
    (*static_cast<std::function<void()> *>(dados))();
    return G_SOURCE_REMOVE;
}

void liberar_tarefa(gpointer dados) { delete static_cast<std::function<void()> *>(dados); }

bool na_principal_agora() { return std::this_thread::get_id() == g_thread_principal; }

// Runs `f` on the main thread and waits for its result. While the loop is not running (before
// start or after the end) nothing would ever run it: `reserva` is returned instead.
template <class T, class F> T na_principal_e_esperar(F f, T reserva) {
    if (na_principal_agora())
        return f();
    if (!g_loop_ativo.load())
        return reserva;
    auto promessa = std::make_shared<std::promise<T>>();
    auto futuro = promessa->get_future();
    na_thread_principal([promessa, f = std::move(f)]() mutable { promessa->set_value(f()); });
    return futuro.get();
}

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Finishes a scheme request on the main thread with `r`; holds its own reference.
void concluir(WebKitURISchemeRequest *pedido, RespostaEsquema r) {
    auto *bytes = g_bytes_new(r.corpo.data(), r.corpo.size());
    GInputStream *fluxo = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse *resposta =
        webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(r.corpo.size()));
    webkit_uri_scheme_response_set_status(resposta, static_cast<guint>(r.status), nullptr);
    if (!r.mime.empty())
        webkit_uri_scheme_response_set_content_type(resposta, r.mime.c_str());
    SoupMessageHeaders *cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Headers given here replace the response's own, the content type included: without it
    // WebKit refuses module scripts.
    if (!r.mime.empty())
        soup_message_headers_replace(cabecalhos, "Content-Type", r.mime.c_str());
    for (const auto &[nome, valor] : r.cabecalhos)
        soup_message_headers_append(cabecalhos, nome.c_str(), valor.c_str());
    webkit_uri_scheme_response_set_http_headers(resposta, cabecalhos); // takes ownership
    webkit_uri_scheme_request_finish_with_response(pedido, resposta);
    g_object_unref(resposta);
    g_object_unref(fluxo);
    g_bytes_unref(bytes);
}

RespostaEsquema texto_simples(int status, std::string corpo) {
    return {status, "text/plain; charset=utf-8", std::move(corpo), {{"Cache-Control", "no-store"}}};
}

// The body of a request, read whole. WebKit hands fetch bodies over as in-memory streams.
std::string ler_corpo(WebKitURISchemeRequest *pedido) {
    std::string corpo;
    GInputStream *fluxo = webkit_uri_scheme_request_get_http_body(pedido);
    if (fluxo == nullptr)
        return corpo;
    char bloco[65536];
    for (;;) {
        const gssize n = g_input_stream_read(fluxo, bloco, sizeof(bloco), nullptr, nullptr);
        if (n <= 0)
            break;
        corpo.append(bloco, static_cast<std::size_t>(n));
    }
    g_object_unref(fluxo);
    return corpo;
}

// One request in flight: answered once, on the main thread, whichever thread answers. A request
// dropped unanswered is finished with an error so the page's fetch never hangs.
struct PedidoEmCurso {
    explicit PedidoEmCurso(WebKitURISchemeRequest *p)
        : pedido(static_cast<WebKitURISchemeRequest *>(g_object_ref(p))) {}
    ~PedidoEmCurso() {
        WebKitURISchemeRequest *p = pedido;
        if (!respondido.exchange(true)) {
            na_thread_principal([p] {
                concluir(p, texto_simples(500, "\"failed\""));
                g_object_unref(p);
            });
            return;
        }
        na_thread_principal([p] { g_object_unref(p); });
    }
    void responder(RespostaEsquema r) {
        if (respondido.exchange(true))
            return;
        g_object_ref(pedido);
        na_thread_principal([p = pedido, r = std::move(r)]() mutable {
            concluir(p, std::move(r));
            g_object_unref(p);
        });
    }
    WebKitURISchemeRequest *pedido;
    std::atomic<bool> respondido{false};
};

// The result of a script run in the page, as text; "" when it failed. `cancelado` tells
// whether the run was cancelled (its window is gone).
std::string resultado_script(GObject *fonte, GAsyncResult *resultado, bool *cancelado = nullptr) {
    GError *erro = nullptr;
    JSCValue *valor =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(fonte), resultado, &erro);
    if (cancelado != nullptr)
        *cancelado = erro != nullptr && g_error_matches(erro, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&erro);
    if (valor == nullptr)
        return {};
    char *t = jsc_value_to_string(valor);
    std::string texto = t != nullptr ? t : "";
    g_free(t);
    g_object_unref(valor);
    return texto;
}

// Hands an address to the system's default handler, as an argument (never a shell string).
Result<void> lancar(const std::string &uri) {
    if (registro_teste_ativo()) {
        // Tests see what would open; nothing leaves the machine.
        registrar_teste("aberto " + uri);
        return {};
    }
    GError *erro = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &erro)) {
        std::string detalhe = erro != nullptr ? erro->message : "";
        g_clear_error(&erro);
        return fail("failed", detalhe);
    }
    return {};
}

} // namespace

void na_thread_principal(std::function<void()> tarefa) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, executar_tarefa,
                               new std::function<void()>(std::move(tarefa)), liberar_tarefa);
}

struct PlataformaGtk::Estado {
    GtkWidget *janela = nullptr;
    WebKitWebView *vista = nullptr;
    WebKitWebContext *contexto = nullptr;
    TratadorEsquema tratador;
    int codigo_saida = 0;
    std::string marca_pagina; // the page's boot mark last recorded for the tests
    GCancellable *observacao = g_cancellable_new(); // cancelled when the window goes
    guint proxima_observacao = 0;

    static void ao_pedido_esquema(WebKitURISchemeRequest *pedido, gpointer dados);
    static gboolean ao_decidir(WebKitWebView *vista, WebKitPolicyDecision *decisao,
                               WebKitPolicyDecisionType tipo, gpointer dados);
    static void ao_destruir(GtkWidget *, gpointer dados);
    static void ao_carregar(WebKitWebView *vista, WebKitLoadEvent evento, gpointer dados);
    void observar_pagina();
    void abrir_fora(const std::string &uri);
};

void PlataformaGtk::Estado::ao_pedido_esquema(WebKitURISchemeRequest *pedido, gpointer dados) {
    auto &e = *static_cast<Estado *>(dados);
    const std::string uri = webkit_uri_scheme_request_get_uri(pedido);
    const char *caminho_c = webkit_uri_scheme_request_get_path(pedido);
    const std::string caminho = caminho_c != nullptr ? caminho_c : "/";
    const char *metodo_c = webkit_uri_scheme_request_get_http_method(pedido);
    const std::string metodo = metodo_c != nullptr ? metodo_c : "GET";
    if (!e_origem_propria(uri)) {
        concluir(pedido, texto_simples(404, "not found\n"));
        return;
    }
    SoupMessageHeaders *cabecalhos = webkit_uri_scheme_request_get_http_headers(pedido);
    if (caminho.starts_with("/ipc/")) {
        WebKitWebView *vista = webkit_uri_scheme_request_get_web_view(pedido);
        const char *uri_vista = vista != nullptr ? webkit_web_view_get_uri(vista) : nullptr;
        const char *origem =
            cabecalhos != nullptr ? soup_message_headers_get_one(cabecalhos, "Origin") : nullptr;
        if (!comando_aceito(vista != nullptr && vista == e.vista,
                            uri_vista != nullptr ? uri_vista : "", origem != nullptr ? origem : "")) {
            registrar_teste("recusado " + caminho);
            concluir(pedido, texto_simples(403, "\"forbidden\""));
            return;
        }
        PedidoEsquema p;
        p.metodo = metodo;
        p.caminho = caminho;
        if (cabecalhos != nullptr) {
            SoupMessageHeadersIter it;
            soup_message_headers_iter_init(&it, cabecalhos);
            const char *nome = nullptr;
            const char *valor = nullptr;
            while (soup_message_headers_iter_next(&it, &nome, &valor))
                p.cabecalhos[minusculas(nome)] = valor;
        }
        p.corpo = ler_corpo(pedido);
        auto em_curso = std::make_shared<PedidoEmCurso>(pedido);
        e.tratador.comando(std::move(p), [em_curso](RespostaEsquema r) mutable {
            em_curso->responder(std::move(r));
        });
        return;
    }
    if (metodo != "GET" && metodo != "HEAD") {
        concluir(pedido, texto_simples(405, "method not allowed\n"));
        return;
    }
    RespostaEsquema r = e.tratador.arquivo(caminho);
    if (metodo == "HEAD")
        r.corpo.clear();
    concluir(pedido, std::move(r));
}

void PlataformaGtk::Estado::abrir_fora(const std::string &uri) {
    [[maybe_unused]] auto aberto = lancar(uri); // a refused navigation has no one to tell
}

gboolean PlataformaGtk::Estado::ao_decidir(WebKitWebView *, WebKitPolicyDecision *decisao,
                                           WebKitPolicyDecisionType tipo, gpointer dados) {
    auto &e = *static_cast<Estado *>(dados);
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE; // the default: show what the scheme answered
    auto *navegacao = WEBKIT_NAVIGATION_POLICY_DECISION(decisao);
    WebKitNavigationAction *acao = webkit_navigation_policy_decision_get_navigation_action(navegacao);
    WebKitURIRequest *pedido = webkit_navigation_action_get_request(acao);
    const std::string uri = webkit_uri_request_get_uri(pedido);
    const Navegacao n = decidir_navegacao(uri);
    // The page has one window: a new-window request never opens one, not even for the page.
    if (n == Navegacao::permitir && tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decisao);
        return TRUE;
    }
    webkit_policy_decision_ignore(decisao);
    if (n == Navegacao::abrir_fora)
        e.abrir_fora(uri);
    else
        registrar_teste("navegacao recusada " + uri);
    return TRUE;
}

void PlataformaGtk::Estado::ao_destruir(GtkWidget *, gpointer dados) {
    auto &e = *static_cast<Estado *>(dados);
    e.janela = nullptr;
    e.vista = nullptr;
    gtk_main_quit();
}

// For the tests only: once a page has loaded, watch the boot mark the page sets on its root
// element (data-bridge) and record each new value.
void PlataformaGtk::Estado::ao_carregar(WebKitWebView *, WebKitLoadEvent evento, gpointer dados) {
    if (evento == WEBKIT_LOAD_FINISHED)
        static_cast<Estado *>(dados)->observar_pagina();
}

void PlataformaGtk::Estado::observar_pagina() {
    if (vista == nullptr)
        return;
    proxima_observacao = 0;
    webkit_web_view_evaluate_javascript(
        vista, "document.documentElement.dataset.bridge || ''", -1, nullptr, nullptr, observacao,
        [](GObject *fonte, GAsyncResult *resultado, gpointer dados) {
            bool cancelado = false;
            const std::string marca = resultado_script(fonte, resultado, &cancelado);
            if (cancelado)
                return; // the window and its state are gone
            auto &e = *static_cast<Estado *>(dados);
            if (!marca.empty() && marca != e.marca_pagina) {
                e.marca_pagina = marca;
                registrar_teste("pagina " + marca);
            }
            if (!marca.starts_with("ok") && !marca.starts_with("failed") &&
                e.proxima_observacao == 0)
                e.proxima_observacao = g_timeout_add(50, [](gpointer d) {
                    static_cast<Estado *>(d)->observar_pagina();
                    return G_SOURCE_REMOVE;
                }, &e);
        },
        this);
}

PlataformaGtk::PlataformaGtk() : m_estado(std::make_unique<Estado>()) {}

PlataformaGtk::~PlataformaGtk() {
    g_cancellable_cancel(m_estado->observacao);
    g_object_unref(m_estado->observacao);
    if (m_estado->proxima_observacao != 0)
        g_source_remove(m_estado->proxima_observacao);
    if (m_estado->janela != nullptr) {
        g_signal_handlers_disconnect_by_data(m_estado->janela, m_estado.get());
        gtk_widget_destroy(m_estado->janela);
    }
    if (m_estado->contexto != nullptr)
        g_object_unref(m_estado->contexto);
}

Result<std::unique_ptr<PlataformaGtk>> PlataformaGtk::iniciar(int &argc, char **&argv) {
    if (!gtk_init_check(&argc, &argv))
        return fail("no-display", "cannot open the display");
    g_thread_principal = std::this_thread::get_id();
    return std::unique_ptr<PlataformaGtk>(new PlataformaGtk());
}

Result<void> PlataformaGtk::criar_janela(OpcoesJanela opcoes, TratadorEsquema tratador) {
    auto &e = *m_estado;
    e.tratador = std::move(tratador);

    // Website data (local storage, caches) in the program's own folders, kept across runs.
    WebKitWebsiteDataManager *dados = webkit_website_data_manager_new(
        "base-data-directory", opcoes.pasta_dados_web.c_str(), "base-cache-directory",
        opcoes.pasta_cache_web.c_str(), nullptr);
    e.contexto = webkit_web_context_new_with_website_data_manager(dados);
    g_object_unref(dados);
    webkit_web_context_register_uri_scheme(e.contexto, esquema_proprio.data(),
                                           &Estado::ao_pedido_esquema, &e, nullptr);
    WebKitSecurityManager *seguranca = webkit_web_context_get_security_manager(e.contexto);
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, esquema_proprio.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, esquema_proprio.data());

    // The bridge script, before any script of the page, in the top frame of our origin only.
    WebKitUserContentManager *conteudo = webkit_user_content_manager_new();
    const gchar *permitidos[] = {"brindlecote://localhost/*", nullptr};
    WebKitUserScript *ponte = webkit_user_script_new(
        opcoes.script_inicio.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidos, nullptr);
    webkit_user_content_manager_add_script(conteudo, ponte);
    webkit_user_script_unref(ponte);

    WebKitSettings *ajustes = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, nullptr);

    e.vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", e.contexto,
                                           "user-content-manager", conteudo, "settings", ajustes,
                                           nullptr));
    if (registro_teste_ativo()) // the page's console on standard output, for failing tests
        webkit_settings_set_enable_write_console_messages_to_stdout(ajustes, TRUE);
    g_object_unref(conteudo);
    g_object_unref(ajustes);
    if (e.vista == nullptr)
        return fail("failed", "cannot create the web view");
    g_signal_connect(e.vista, "decide-policy", G_CALLBACK(&Estado::ao_decidir), &e);
    if (registro_teste_ativo())
        g_signal_connect(e.vista, "load-changed", G_CALLBACK(&Estado::ao_carregar), &e);

    e.janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(e.janela), opcoes.titulo.c_str());
    gtk_window_set_default_size(GTK_WINDOW(e.janela), opcoes.largura, opcoes.altura);
    GdkGeometry minimo{};
    minimo.min_width = opcoes.largura_minima;
    minimo.min_height = opcoes.altura_minima;
    gtk_window_set_geometry_hints(GTK_WINDOW(e.janela), nullptr, &minimo, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(e.janela), GTK_WIDGET(e.vista));
    gtk_widget_show(GTK_WIDGET(e.vista)); // the window itself stays hidden
    g_signal_connect(e.janela, "destroy", G_CALLBACK(&Estado::ao_destruir), &e);

    const std::string inicio = std::string(origem_propria) + opcoes.endereco;
    webkit_web_view_load_uri(e.vista, inicio.c_str());
    return {};
}

int PlataformaGtk::executar() {
    g_loop_ativo = true;
    gtk_main();
    g_loop_ativo = false;
    return m_estado->codigo_saida;
}

void PlataformaGtk::mostrar_janela() {
    na_principal_e_esperar(
        [this] {
            if (GtkWidget *j = m_estado->janela) {
                gtk_window_deiconify(GTK_WINDOW(j));
                gtk_widget_show(j);
                gtk_window_present(GTK_WINDOW(j));
                registrar_teste("janela mostrada");
            }
            return 0;
        },
        0);
}

void PlataformaGtk::quit(int codigo) {
    na_thread_principal([this, codigo] {
        m_estado->codigo_saida = codigo;
        gtk_main_quit();
    });
}

namespace {

// Runs a native file dialog; the chosen path, or "" when the user cancels.
std::string executar_dialogo(GtkWindow *pai, GtkFileChooserAction acao, const std::string &nome) {
    GtkFileChooserNative *dialogo =
        gtk_file_chooser_native_new(nullptr, pai, acao, nullptr, nullptr);
    auto *seletor = GTK_FILE_CHOOSER(dialogo);
    if (acao == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(seletor, TRUE);
        gtk_file_chooser_set_current_name(seletor, nome.c_str());
    }
    std::string escolha;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogo)) == GTK_RESPONSE_ACCEPT) {
        if (char *arquivo = gtk_file_chooser_get_filename(seletor)) {
            escolha = arquivo;
            g_free(arquivo);
        }
    }
    g_object_unref(dialogo);
    return escolha;
}

std::optional<std::filesystem::path> caminho_ou_nada(const std::string &escolha) {
    if (escolha.empty())
        return std::nullopt;
    return std::filesystem::path(escolha);
}

} // namespace

std::optional<std::filesystem::path> PlataformaGtk::pick_folder() {
    return caminho_ou_nada(na_principal_e_esperar(
        [this] {
            return executar_dialogo(GTK_WINDOW(m_estado->janela),
                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {});
        },
        std::string()));
}

std::optional<std::filesystem::path> PlataformaGtk::pick_save_path(std::string_view nome) {
    return caminho_ou_nada(na_principal_e_esperar(
        [this, n = std::string(nome)] {
            return executar_dialogo(GTK_WINDOW(m_estado->janela), GTK_FILE_CHOOSER_ACTION_SAVE,
                                    n);
        },
        std::string()));
}

Result<void> PlataformaGtk::open_address(std::string_view endereco) {
    if (!address_allowed(endereco))
        return fail("not-allowed", std::string(endereco));
    const std::string uri(endereco);
    return na_principal_e_esperar(
        [uri] { return lancar(uri); },
        Result<void>(fail("failed", "the window is closed")));
}

void PlataformaGtk::avaliar_script(std::string script, std::function<void(std::string)> fim) {
    na_thread_principal([this, script = std::move(script), fim = std::move(fim)]() mutable {
        if (m_estado->vista == nullptr) {
            fim("");
            return;
        }
        auto *f = new std::function<void(std::string)>(std::move(fim));
        webkit_web_view_evaluate_javascript(
            m_estado->vista, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject *fonte, GAsyncResult *resultado, gpointer dados) {
                std::unique_ptr<std::function<void(std::string)>> f(
                    static_cast<std::function<void(std::string)> *>(dados));
                (*f)(resultado_script(fonte, resultado));
            },
            f);
    });
}

} // namespace brindlecote
