-- The reservations' cleaning of one-line texts still turned every row a
-- device wrote into JSON and ran it through the regular expressions, clean
-- or not: when the other tables' cleaning was limited to rows with
-- something to clean, this table's trigger only learned to stand aside for
-- the register upload. It now runs, like the others, only for a row whose
-- named texts hold a character private.one_line changes.
--
-- The refusal of an oversized upload call names starred accounts as every
-- other text of the program does ("منجّم").

drop trigger clean on public.reserved_accounts;
create trigger clean before insert or update on public.reserved_accounts for each row
  when (current_setting('stamp.bulk', true) is distinct from pg_current_xact_id()::text
        and (new.account_no ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
             or new.holder ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
             or new.holder_phone ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'
             or new.parent ~ '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]|^[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]|[ \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$'))
  execute function private.clean_lines('account_no', 'holder', 'holder_phone', 'parent');

create or replace function private.check_upload_part(upload text, branch text, starred text[]) returns void
language plpgsql stable security definer set search_path = '' as $$
begin
  if upload is not null
     and upload !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if not exists (select 1 from public.branches where id = branch) then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  if cardinality(starred) > 100000 then
    raise exception using errcode = '22023',
      message = 'الحسابات المنجّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات';
  end if;
end $$;
