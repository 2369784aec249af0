-- A write to a view is the caller's fault. Without an INSTEAD OF trigger
-- PostgreSQL refuses it as "cannot update view" (55000) before it looks at
-- privileges, which the REST layer answers as a server error. With the
-- trigger the privilege check comes first (42501, 401/403); the trigger
-- itself refuses anyone who holds a write grant after all.

create function private.refuse_view_write() returns trigger
language plpgsql set search_path = '' as $$
begin
  raise exception using errcode = '42501', message = 'هذه البيانات للقراءة فقط';
end $$;

create trigger refuse_write instead of insert or update or delete on public.account_codes
  for each row execute function private.refuse_view_write();

revoke execute on function private.refuse_view_write() from public, anon, authenticated, service_role;
